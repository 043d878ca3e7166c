// Lint for the interface and the TypeScript tests: type-checked rules that catch real faults
// (promises nobody awaits or catches, loose equality), and the one-bridge rule.
import js from "@eslint/js";
import tseslint from "typescript-eslint";

// Only web/src/host/ may speak to the native shell.
const shellTransport = {
  group: ["**/shell_transport", "**/shell_transport.*"],
  message: "Reach the program through host/bridge.ts.",
};

// Which way the interface's layers import (docs/architecture.md). A folder's sources may not import the
// layers named for it; tests may, to put layers together.
const layer = (name, why) => ({ group: [`**/${name}/**`], message: why });
const pages = layer("pages", "Only pages/wire_pages.ts and start-up reach the pages; others call core/page_hooks.ts.");
const frame = layer("frame", "The frame sits above this layer; it calls down through core/page_hooks.ts.");
const boot = layer("boot", "The boot sequence is start-up's; lower layers do not call it.");
const dialogs = layer("dialogs", "Dialogs belong to pages, frame and boot.");
const ui = layer("ui", "Widgets belong to pages, frame and boot.");
const editor = layer("editor", "The editor model belongs to pages.");
const layerRules = [
  [
    ["web/src/host/**/*.ts"],
    [{ group: ["../**"], message: "The bridge stands alone: it imports nothing of the interface." }],
  ],
  [["web/src/core/**/*.ts"], [pages, frame, boot, dialogs, ui, editor]],
  [["web/src/{engines,presets,editor}/**/*.ts"], [pages, frame, boot]],
  [["web/src/{ui,dialogs}/**/*.ts"], [pages, frame, boot]],
  [["web/src/frame/**/*.ts"], [pages, boot]],
  [["web/src/boot/**/*.ts"], [pages]],
];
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
  ...layerRules.map(([files, patterns]) => ({
    files,
    ignores: ["**/*.test.ts", "**/*.test_support.ts"],
    rules: {
      "@typescript-eslint/no-restricted-imports": restricted(
        files[0].startsWith("web/src/host/") ? patterns : [shellTransport, ...patterns],
      ),
    },
  })),
  {
    files: ["web/src/host/**/*.test.ts"],
    rules: { "@typescript-eslint/no-restricted-imports": "off" },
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
