// Start of the main window's page: no right-click menu, then the whole interface into #root.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/styles/index.css';
import './toast.css';
import { AppProvider } from './account/AppProvider';
import { MainApp } from './MainApp';

window.addEventListener('contextmenu', (event) => event.preventDefault());

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppProvider>
      <MainApp />
    </AppProvider>
  </StrictMode>,
);
