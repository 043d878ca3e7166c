/// <reference types="vitest/config" />
import { dirname } from "node:path";
import { defineConfig } from "vite";
import { includeMarkup } from "./web/build/include_markup";

// The interface is served by the program from embedded assets; dist/ is what the C++ build embeds.
export default defineConfig({
  root: "web",
  base: "./",
  // Each page's markup lives in its page's folder; index.html names where it goes.
  plugins: [
    {
      name: "include-page-markup",
      transformIndexHtml: { order: "pre", handler: (html, ctx) => includeMarkup(html, dirname(ctx.filename)) },
    },
  ],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsDir: "assets",
    sourcemap: false,
  },
  test: {
    root: ".",
    include: ["web/src/**/*.test.ts"],
    globalSetup: ["web/src/engines/comfy/fixtures_notice.setup_support.ts"],
    environment: "node",
    // Tests that drive ffmpeg or the program take seconds; a loaded machine must not fail them.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
