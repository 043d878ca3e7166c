// Lint for the interface and the TypeScript tests: type-checked rules that catch real faults
// (promises nobody awaits or catches, loose equality), and the one-bridge rule.
import js from "@eslint/js";
import tseslint from "typescript-eslint";

// Only web/src/host/ may speak to the native shell.
const shellTransport = {
  group: ["**/shell_transport", "**/shell_transport.*"],
  message: "Reach the program through host/bridge.ts.",
};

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
      "no-restricted-imports": ["error", { patterns: [shellTransport] }],
    },
  },
  {
    files: ["web/src/host/**/*.ts"],
    rules: { "no-restricted-imports": "off" },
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
