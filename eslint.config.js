// Lint for the interface and the TypeScript tests: type-checked rules that catch real faults
// (promises nobody awaits or catches, loose equality), and the one-bridge rule.
import js from "@eslint/js";
import tseslint from "typescript-eslint";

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
      eqeqeq: ["error", "always"],
      // Only web/src/host/ may speak to the native shell.
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["**/host/shell_transport", "./shell_transport"], message: "Reach the program through host/bridge.ts." }] },
      ],
    },
  },
  {
    files: ["web/src/host/**/*.ts"],
    rules: { "no-restricted-imports": "off" },
  },
  {
    files: ["**/*.js"],
    ...tseslint.configs.disableTypeChecked,
  },
);
