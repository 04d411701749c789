// Builds the interface into ../dist: two pages, one module per page, one module shared by both,
// the shared style sheet and the main page's toast style sheet, all under fixed entry names.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

const pageFolders = ['src/main/', 'src/about/'].map((folder) =>
  fileURLToPath(new URL(folder, import.meta.url)).replaceAll('\\', '/'),
);

// Every module that does not belong to one page (libraries, shared components, the bridge) goes
// into the one shared module, so both pages load the same copy of React and of the bridge.
function chunkOf(id: string): string | undefined {
  const path = id.replaceAll('\\', '/');
  if (path.endsWith('.html')) return undefined;
  if (pageFolders.some((folder) => path.startsWith(folder))) return undefined;
  return 'index';
}

export default defineConfig({
  plugins: [react(), tailwindcss()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      input: {
        main: fileURLToPath(new URL('index.html', import.meta.url)),
        about: fileURLToPath(new URL('about.html', import.meta.url)),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        manualChunks: chunkOf,
      },
    },
  },
});
