// The router of the main window with its four screens, the update watcher and the toast area; it
// answers the shell's question whether the page holds what a reload would lose.
import { useEffect } from 'react';
import { BrowserRouter, Route, Routes } from 'react-router-dom';
import { answerHeldStateQuestions } from '../bridge';
import { pageHoldsState } from './heldState';
import { AppLayout } from './layout/AppLayout';
import { LoginPage } from './pages/LoginPage';
import { SettingsPage } from './pages/SettingsPage';
import { WordbookPage } from './pages/WordbookPage';
import { WordsPage } from './pages/WordsPage';
import { ToastArea } from './toast/ToastArea';
import { UpdateWatcher } from './update/UpdateWatcher';

export function MainApp() {
  useEffect(() => answerHeldStateQuestions(pageHoldsState), []);
  return (
    <BrowserRouter>
      <Routes>
        <Route element={<AppLayout />}>
          <Route path="/" element={<WordsPage />} />
          <Route path="/wordbook/:topicId" element={<WordbookPage />} />
          <Route path="/settings" element={<SettingsPage />} />
          <Route path="/login" element={<LoginPage />} />
        </Route>
      </Routes>
      <UpdateWatcher />
      <ToastArea />
    </BrowserRouter>
  );
}
