// The frame around every screen of the main window: the navigation bar and the current route.
import { Link, Outlet, useLocation } from 'react-router-dom';
import { BookOpen, Info, Settings } from 'lucide-react';
import { Button } from '../../shared/components/Button';
import { openAboutWindow } from '../openAboutWindow';

/** Which navigation links count as active on a path; letter case does not matter. */
function activeLinks(pathname: string): { words: boolean; settings: boolean } {
  const path = pathname.toLowerCase();
  return { words: path === '/', settings: path === '/settings' || path.startsWith('/settings/') };
}

export function AppLayout() {
  const active = activeLinks(useLocation().pathname);
  return (
    <div className="flex min-h-screen flex-col bg-base-100">
      <nav className="navbar bg-base-300 shadow-sm">
        <div className="flex-1">
          <img src="/velmor_logo_1024_square.png" alt="Velmor" className="h-8 rounded-lg ml-4" />
        </div>
        <div className="flex-none flex items-center gap-2 pr-2">
          <ul className="menu menu-horizontal px-1 gap-1">
            <li>
              <Link to="/" className={active.words ? 'menu-active' : ''}>
                <BookOpen size={18} />
                {' Words'}
              </Link>
            </li>
            <li>
              <Link to="/settings" className={active.settings ? 'menu-active' : ''}>
                <Settings size={18} />
                {' Settings'}
              </Link>
            </li>
          </ul>
          <Button
            shape="circle"
            size="sm"
            variant="neutral"
            styleType="ghost"
            icon={<Info size={20} />}
            title="About Velmor"
            aria-label="About Velmor"
            onClick={() => void openAboutWindow()}
          />
        </div>
      </nav>
      <main className="container mx-auto flex-1 p-4">
        <Outlet />
      </main>
    </div>
  );
}
