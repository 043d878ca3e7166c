// Lint for the interface and the TypeScript tests: type-checked rules that catch real faults
// (promises nobody awaits or catches, loose equality), the one-bridge rule and the interface's layer table.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { layerImports } from "./lint/layer_imports.js";

// Only web/src/host/ may speak to the native shell.
const shellTransport = {
  group: ["**/shell_transport", "**/shell_transport.*"],
  message: "Reach the program through host/bridge.ts.",
};

// The interface's layers, top to bottom (docs/architecture.md). A unit is a folder ("boot/"), a file, or
// each folder below one ("pages/*/": every page is its own unit, and pages do not import each other). A
// source imports its own unit and the layers its layer names, nothing else; a folder missing here fails.
const interfaceLayers = [
  {
    name: "start-up",
    units: ["main.ts", "start_interface.ts"],
    imports: "start-up wiring boot frame core host styles",
  },
  { name: "wiring", units: ["pages/wire_pages.ts"], imports: "pages boot frame jobs core" },
  {
    name: "pages",
    units: ["pages/*/"],
    imports: "boot frame dialogs ui account captions recipes jobs editor presets engines core host",
  },
  { name: "boot", units: ["boot/"], imports: "frame ui jobs presets engines core host" },
  { name: "frame", units: ["frame/"], imports: "dialogs ui presets engines core host" },
  { name: "dialogs", units: ["dialogs/"], imports: "ui editor presets engines core host" },
  { name: "ui", units: ["ui/"], imports: "editor presets engines core host" },
  { name: "account", units: ["account/"], imports: "core host" },
  { name: "captions", units: ["captions/"], imports: "engines core host" },
  { name: "jobs", units: ["jobs/"], imports: "recipes presets engines core host" },
  { name: "recipes", units: ["recipes/"], imports: "presets core host" },
  { name: "editor", units: ["editor/"], imports: "core host" },
  { name: "presets", units: ["presets/"], imports: "engines core host" },
  { name: "engines", units: ["engines/*/"], imports: "core host" },
  { name: "core", units: ["core/"], imports: "host" },
  { name: "host", units: ["host/"], imports: "" },
  { name: "styles", units: ["styles/"], imports: "" },
];
const bareError = "Throw a HostFailure with its kind (or reword a caught failure with reworded()); a fault of the page's own code is pageFault().";
const restricted = (patterns) => ["error", { patterns }];

export default tseslint.config(
  { ignores: ["dist/", "build/", "build-*/", "node_modules/", "tests/artifacts/"] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    files: ["**/*.ts"],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
      "@typescript-eslint/await-thenable": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // `x == null` is the one idiom for "null or undefined"; every other comparison is strict.
      eqeqeq: ["error", "always", { null: "ignore" }],
      // Off: an async function that implements a Promise-returning interface need not await anything;
      // the promise rules above catch the faults that matter.
      "@typescript-eslint/require-await": "off",
      // The TypeScript form of the rule, which can let type-only imports through.
      "no-restricted-imports": "off",
      "@typescript-eslint/no-restricted-imports": restricted([shellTransport]),
      // One naming style: camelCase functions, methods and variables, UPPER_CASE constants, PascalCase
      // types. Properties are left free: many mirror the program's and the engines' JSON.
      "@typescript-eslint/naming-convention": [
        "error",
        { selector: ["function", "classMethod", "typeMethod"], format: ["camelCase"] },
        { selector: "variable", format: ["camelCase", "UPPER_CASE"] },
        { selector: "parameter", format: ["camelCase"], leadingUnderscore: "allow" },
        { selector: "typeLike", format: ["PascalCase"] },
      ],
    },
  },
  {
    files: ["web/src/**/*.ts"],
    // Tests may put layers together.
    ignores: ["**/*.test.ts", "**/*.test_support.ts", "**/*.setup_support.ts"],
    plugins: { interface: { rules: { layers: layerImports } } },
    rules: { "interface/layers": ["error", { layers: interfaceLayers }] },
  },
  {
    files: ["web/src/host/**/*.ts"],
    rules: { "@typescript-eslint/no-restricted-imports": "off" },
  },
  {
    // A failure that reaches the user carries its kind and item, so code above can decide by it: a
    // HostFailure, or reworded() keeping a caught one's. A fault of the page's own code is pageFault().
    files: ["web/src/**/*.ts"],
    ignores: ["web/src/host/**", "web/src/core/**", "**/*.test.ts", "**/*.test_support.ts", "**/*.setup_support.ts"],
    rules: { "no-restricted-syntax": ["error", { selector: "NewExpression[callee.name='Error']", message: bareError }] },
  },
  {
    // Off in the host layer and tests: program commands reject with their error text (a string), which the
    // host passes on unchanged and fakes of it imitate.
    files: ["web/src/host/**/*.ts", "**/*.test.ts", "**/*.test_support.ts"],
    rules: { "@typescript-eslint/prefer-promise-reject-errors": "off" },
  },
  {
    // Off in tests: they spoil parsed JSON trees and read back loose answers on purpose; typing every step
    // of that adds noise and catches nothing.
    files: ["**/*.test.ts", "**/*.test_support.ts"],
    rules: {
      "@typescript-eslint/no-explicit-any": "off",
      "@typescript-eslint/no-unsafe-argument": "off",
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-call": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-return": "off",
    },
  },
  {
    files: ["**/*.js"],
    ...tseslint.configs.disableTypeChecked,
  },
);
