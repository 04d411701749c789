// The word book: heading, search applied 300 ms after the last keystroke, sorting, editing, deleting.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Word } from '../src/shared/records';
import { deferred, type FakeBridge } from './fakeBridge';
import { dialogByTitle, fieldByLabel, renderApp } from './renderApp';

const topics = [
  { id: 3, topic: 'food', is_active: true },
  { id: 33, topic: 'travel', is_active: false },
];

function word(id: number, text: string, meaning: string): Word {
  return { id, word: text, meaning, topic: 'food', times_shown: 0, last_shown: null, created_at: '2024-01-01 10:00:00' };
}

const words = [word(1, 'apple', 'Apfel'), word(2, 'bread', 'Brot')];

function renderBook(path = '/wordbook/3', prepare: (bridge: FakeBridge) => void = () => {}) {
  return renderApp(path, (fake) => {
    fake.reply('get_topics', topics);
    fake.reply('get_words', words);
    prepare(fake);
  });
}

const flush = () => act(async () => {});
const lastParams = (bridge: FakeBridge) => bridge.callsOf('get_words').at(-1)?.params;
const searchBox = () => screen.getByPlaceholderText('Search words...') as HTMLInputElement;
const statusText = (text: string) => screen.queryByText(text);

describe('word book heading', () => {
  it('names the topic whose id equals the route, with a way back', async () => {
    renderBook('/wordbook/3');
    expect(await screen.findByRole('heading', { level: 1, name: 'food' })).toHaveClass('text-2xl font-bold truncate');
    expect(screen.getByRole('link', { name: 'Back to Words page' })).toHaveAttribute('href', '/');
  });

  it('stays empty for an id that names no topic, and the list says the topic is empty', async () => {
    const { bridge } = renderBook('/wordbook/7', (fake) => fake.reply('get_words', []));
    expect(await screen.findByText('No words in this topic yet.')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(/^$/);
    expect(bridge.callsOf('get_topics')).toHaveLength(1);
  });

  it('logs a failed topic load and keeps the heading empty', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderBook('/wordbook/3', (fake) => fake.fail('get_topics', 'disk I/O error'));
    await waitFor(() => expect(errors).toHaveBeenCalledWith('Failed to fetch topics:', 'disk I/O error'));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent(/^$/);
  });
});

describe('word list', () => {
  it('loads by word ascending without a search, and shows word and meaning per row', async () => {
    const { bridge } = renderBook();
    expect(await screen.findByText('apple')).toHaveClass('font-medium');
    expect(bridge.callsOf('get_words')).toEqual([
      { params: { topicId: 3, sortField: 'word', sortDirection: 'asc', search: null } },
    ]);
    expect(Object.keys(lastParams(bridge) as object)).toEqual(['topicId', 'sortField', 'sortDirection', 'search']);
    expect(screen.getByText('Brot')).toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: 'Edit word' })[0]).toHaveAttribute(
      'class',
      'btn btn-primary btn-sm btn-ghost btn-square',
    );
    expect(screen.getAllByRole('button', { name: 'Delete word' })[0]).toHaveAttribute(
      'class',
      'btn btn-error btn-sm btn-ghost btn-square',
    );
    expect(statusText('Loading...')).not.toBeInTheDocument();
  });

  it('shows "Loading..." below the previous rows while a load runs', async () => {
    const reload = deferred<Word[]>();
    let loads = 0;
    const { bridge } = renderBook('/wordbook/3', (fake) => fake.on('get_words', () => (++loads === 1 ? words : reload.promise)));
    await screen.findByText('apple');
    fireEvent.click(screen.getByRole('button', { name: 'Word' }));
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    expect(screen.getByText('apple')).toBeInTheDocument();
    await act(async () => reload.resolve([words[1]]));
    expect(statusText('Loading...')).not.toBeInTheDocument();
    expect(screen.queryByText('apple')).not.toBeInTheDocument();
    expect(bridge.callsOf('get_words')).toHaveLength(2);
  });

  it('empties the list and logs when the words cannot be loaded', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderBook('/wordbook/3', (fake) => fake.fail('get_words', 'invalid args `params` for command `get_words`'));
    expect(await screen.findByText('No words in this topic yet.')).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith('Failed to fetch words:', 'invalid args `params` for command `get_words`');
  });

  it.each([
    { clicks: [], field: 'word', direction: 'asc' },
    { clicks: ['Word'], field: 'word', direction: 'desc' },
    { clicks: ['Word', 'Word'], field: 'word', direction: 'asc' },
    { clicks: ['Meaning'], field: 'meaning', direction: 'asc' },
    { clicks: ['Word', 'Meaning'], field: 'meaning', direction: 'asc' },
    { clicks: ['Word', 'Meaning', 'Meaning'], field: 'meaning', direction: 'desc' },
    { clicks: ['Meaning', 'Word'], field: 'word', direction: 'asc' },
  ])('sorts by $field $direction after clicks on $clicks', async ({ clicks, field, direction }) => {
    const { bridge } = renderBook();
    await screen.findByText('apple');
    for (const label of clicks) {
      fireEvent.click(screen.getByRole('button', { name: label }));
      await flush();
    }
    expect(bridge.callsOf('get_words')).toHaveLength(clicks.length + 1);
    expect(lastParams(bridge)).toMatchObject({ sortField: field, sortDirection: direction });
    const icon = (label: string) => screen.getByRole('button', { name: label }).querySelector('svg')!;
    const other = field === 'word' ? 'Meaning' : 'Word';
    const sorted = field === 'word' ? 'Word' : 'Meaning';
    expect(icon(sorted)).toHaveClass(direction === 'asc' ? 'lucide-chevron-up' : 'lucide-chevron-down');
    expect(icon(other)).toHaveClass('lucide-arrow-up-down', 'opacity-40');
  });

  it('reloads heading and words for another topic, keeping search and sort order', async () => {
    const { bridge } = renderBook('/wordbook/3');
    await screen.findByText('apple');
    fireEvent.click(screen.getByRole('button', { name: 'Meaning' }));
    await flush();
    act(() => {
      window.history.pushState(null, '', '/wordbook/33');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    expect(await screen.findByRole('heading', { level: 1, name: 'travel' })).toBeInTheDocument();
    await flush();
    expect(lastParams(bridge)).toEqual({ topicId: 33, sortField: 'meaning', sortDirection: 'asc', search: null });
    expect(bridge.callsOf('get_topics')).toHaveLength(2);
  });
});

describe('search', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  async function renderWithFakeTimers(prepare: (bridge: FakeBridge) => void = () => {}) {
    vi.useFakeTimers();
    const view = renderBook('/wordbook/3', prepare);
    await flush();
    await flush();
    expect(view.bridge.callsOf('get_words')).toHaveLength(1);
    return view;
  }

  const type = (value: string) => fireEvent.change(searchBox(), { target: { value } });
  const wait = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

  it('searches 300 ms after the last keystroke, not before', async () => {
    const { bridge } = await renderWithFakeTimers();
    type('a');
    await wait(200);
    type('ap');
    await wait(299);
    expect(bridge.callsOf('get_words')).toHaveLength(1);
    await wait(1);
    expect(bridge.callsOf('get_words')).toHaveLength(2);
    expect(lastParams(bridge)).toMatchObject({ search: 'ap' });
  });

  it('sends nothing for a letter typed and deleted within 300 ms', async () => {
    const { bridge } = await renderWithFakeTimers();
    type('x');
    await wait(100);
    type('');
    await wait(1000);
    expect(bridge.callsOf('get_words')).toHaveLength(1);
  });

  it.each([
    { typed: '  pp ', search: 'pp' },
    { typed: '   ', search: null },
  ])('sends the typed search "$typed" as $search', async ({ typed, search }) => {
    const { bridge } = await renderWithFakeTimers();
    type(typed);
    await wait(300);
    expect(bridge.callsOf('get_words')).toHaveLength(2);
    expect(lastParams(bridge)).toEqual({ topicId: 3, sortField: 'word', sortDirection: 'asc', search });
  });

  it('lets the empty-list text follow the applied search, not the typed one', async () => {
    await renderWithFakeTimers((fake) => fake.reply('get_words', []));
    expect(statusText('No words in this topic yet.')).toBeInTheDocument();
    type('zz');
    await wait(299);
    expect(statusText('No words in this topic yet.')).toBeInTheDocument();
    await wait(1);
    expect(statusText('No words match your search.')).toBeInTheDocument();
    type(' ');
    await wait(300);
    expect(statusText('No words in this topic yet.')).toBeInTheDocument();
  });

  it('does not search at once on Enter', async () => {
    const { bridge } = await renderWithFakeTimers();
    type('ap');
    fireEvent.keyDown(searchBox(), { key: 'Enter' });
    await wait(100);
    expect(bridge.callsOf('get_words')).toHaveLength(1);
  });
});

describe('edit dialog', () => {
  async function openEditor(prepare: (bridge: FakeBridge) => void = () => {}) {
    const view = renderBook('/wordbook/3', prepare);
    await screen.findByText('apple');
    fireEvent.click(screen.getAllByRole('button', { name: 'Edit word' })[0]);
    const dialog = dialogByTitle(view.container, 'Edit Word');
    return {
      ...view,
      dialog,
      wordField: fieldByLabel(dialog, 'Word'),
      meaningField: fieldByLabel(dialog, 'Meaning'),
      save: within(dialog).getByRole('button', { name: 'Save' }),
      cancel: within(dialog).getByRole('button', { name: 'Cancel' }),
    };
  }

  it('is closed until a row is edited, then shows that row', async () => {
    const { container } = renderBook();
    await screen.findByText('apple');
    expect(dialogByTitle(container, 'Edit Word')).not.toHaveClass('modal-open');
    fireEvent.click(screen.getAllByRole('button', { name: 'Edit word' })[1]);
    const dialog = dialogByTitle(container, 'Edit Word');
    expect(dialog).toHaveClass('modal-open');
    expect(fieldByLabel(dialog, 'Word').value).toBe('bread');
    expect(fieldByLabel(dialog, 'Meaning').value).toBe('Brot');
    expect(fieldByLabel(dialog, 'Word').required).toBe(false);
  });

  it('saves the trimmed texts, reloads the list and closes', async () => {
    const { bridge, dialog, wordField, meaningField, save } = await openEditor((fake) => fake.reply('update_word', null));
    fireEvent.change(wordField, { target: { value: '  Apple ' } });
    fireEvent.change(meaningField, { target: { value: ' der Apfel ' } });
    fireEvent.click(save);
    await waitFor(() => expect(dialog).not.toHaveClass('modal-open'));
    expect(bridge.callsOf('update_word')).toEqual([{ id: 1, word: 'Apple', meaning: 'der Apfel' }]);
    expect(bridge.callsOf('get_words')).toHaveLength(2);
  });

  it.each([
    { name: 'an emptied word', field: 'word', value: '' },
    { name: 'a meaning of blanks', field: 'meaning', value: '   ' },
  ])('does nothing for $name and stays open', async ({ field, value }) => {
    const { bridge, dialog, wordField, meaningField, save } = await openEditor();
    fireEvent.change(field === 'word' ? wordField : meaningField, { target: { value } });
    fireEvent.click(save);
    await flush();
    expect(bridge.callsOf('update_word')).toHaveLength(0);
    expect(dialog).toHaveClass('modal-open');
  });

  it('keeps the dialog open with the text and shows a toast when saving fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { dialog, wordField, save } = await openEditor((fake) => fake.fail('update_word', 'UNIQUE constraint failed'));
    fireEvent.change(wordField, { target: { value: 'pear' } });
    fireEvent.click(save);
    expect(await screen.findByText('Failed to update word')).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith('Failed to update word:', 'UNIQUE constraint failed');
    expect(dialog).toHaveClass('modal-open');
    expect(wordField.value).toBe('pear');
    expect(save).toBeEnabled();
  });

  it('disables Cancel and Save while saving, but the cross and the backdrop still close', async () => {
    const answer = deferred();
    const { dialog, save, cancel } = await openEditor((fake) => fake.on('update_word', () => answer.promise));
    fireEvent.click(save);
    expect(cancel).toBeDisabled();
    expect(save).toBeDisabled();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(dialog).not.toHaveClass('modal-open');
    await act(async () => answer.resolve(null));
  });

  it.each([
    { way: 'Cancel', close: (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Cancel' }) },
    { way: 'the cross', close: (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Close' }) },
    { way: 'the backdrop', close: (dialog: HTMLElement) => dialog.querySelector<HTMLElement>('.modal-backdrop')! },
  ])('closes without saving by $way', async ({ close }) => {
    const { bridge, dialog } = await openEditor();
    fireEvent.click(close(dialog));
    expect(dialog).not.toHaveClass('modal-open');
    expect(bridge.callsOf('update_word')).toHaveLength(0);
  });

  it('does not save on Enter in a field', async () => {
    const { bridge, wordField } = await openEditor((fake) => fake.reply('update_word', null));
    fireEvent.keyDown(wordField, { key: 'Enter' });
    await flush();
    expect(wordField.closest('form')).toBeNull();
    expect(bridge.callsOf('update_word')).toHaveLength(0);
  });
});

describe('delete confirmation', () => {
  async function openConfirmation(prepare: (bridge: FakeBridge) => void = () => {}) {
    const view = renderBook('/wordbook/3', prepare);
    await screen.findByText('apple');
    fireEvent.click(screen.getAllByRole('button', { name: 'Delete word' })[1]);
    const dialog = dialogByTitle(view.container, 'Delete word');
    return { ...view, dialog, confirm: within(dialog).getByRole('button', { name: 'Delete' }) };
  }

  it('asks about the row by its word in double quotation marks', async () => {
    const { dialog, confirm } = await openConfirmation();
    expect(dialog).toHaveClass('modal-open');
    expect(within(dialog).getByText('Delete "bread"? This can\'t be undone.')).toBeInTheDocument();
    expect(confirm).toHaveAttribute('class', 'btn btn-error');
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toBeEnabled();
  });

  it('deletes by id, closes, then reloads the list', async () => {
    let stored = words;
    const { bridge, dialog, confirm } = await openConfirmation((fake) => {
      fake.on('get_words', () => stored);
      fake.on('delete_word', () => {
        stored = [words[0]];
        return null;
      });
    });
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByText('bread')).not.toBeInTheDocument());
    expect(bridge.callsOf('delete_word')).toEqual([{ id: 2 }]);
    expect(dialog).not.toHaveClass('modal-open');
    expect(bridge.callsOf('get_words')).toHaveLength(2);
  });

  it('stays open with a toast when deleting fails, and a second "Delete" tries again', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { bridge, dialog, confirm } = await openConfirmation((fake) => fake.fail('delete_word', 'database is locked'));
    fireEvent.click(confirm);
    expect(await screen.findByText('Failed to delete word')).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith('Failed to delete word:', 'database is locked');
    expect(dialog).toHaveClass('modal-open');
    expect(confirm).toBeEnabled();
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toBeEnabled();
    fireEvent.click(confirm);
    await waitFor(() => expect(bridge.callsOf('delete_word')).toHaveLength(2));
  });

  it('disables both buttons while deleting, but the backdrop still closes', async () => {
    const answer = deferred();
    const { dialog, confirm } = await openConfirmation((fake) => fake.on('delete_word', () => answer.promise));
    fireEvent.click(confirm);
    expect(confirm).toBeDisabled();
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toBeDisabled();
    fireEvent.click(dialog.querySelector('.modal-backdrop')!);
    expect(dialog).not.toHaveClass('modal-open');
    await act(async () => answer.resolve(null));
  });

  it.each([
    { way: 'Cancel', close: (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Cancel' }) },
    { way: 'the cross', close: (dialog: HTMLElement) => within(dialog).getByRole('button', { name: 'Close' }) },
  ])('closes without deleting by $way', async ({ close }) => {
    const { bridge, dialog } = await openConfirmation();
    fireEvent.click(close(dialog));
    expect(dialog).not.toHaveClass('modal-open');
    expect(bridge.callsOf('delete_word')).toHaveLength(0);
  });
});

describe('focus around the dialogs', () => {
  const three = [word(1, 'apple', 'Apfel'), word(2, 'bread', 'Brot'), word(3, 'cheese', 'Käse')];
  const rowControl = (text: string, name: string) =>
    within(screen.getByText(text).closest('tr')!).getByRole('button', { name });

  /** The word book over a stored list that `delete_word` and `update_word` change. */
  async function renderStored(list: Word[]) {
    let stored = list;
    const view = renderBook('/wordbook/3', (fake) => {
      fake.on('get_words', () => stored);
      fake.on('delete_word', ({ id }) => {
        stored = stored.filter((row) => row.id !== id);
        return null;
      });
      fake.on('update_word', ({ id, word: text, meaning }) => {
        stored = stored
          .map((row) => (row.id === id ? { ...row, word: text as string, meaning: meaning as string } : row))
          .sort((a, b) => a.word.localeCompare(b.word));
        return null;
      });
    });
    await screen.findByText(list[0].word);
    return { ...view, user: userEvent.setup() };
  }

  it.each([
    { what: 'the next row', list: three, deleted: 'bread', focus: () => rowControl('cheese', 'Delete word') },
    { what: 'the row before for the last row', list: three, deleted: 'cheese', focus: () => rowControl('bread', 'Delete word') },
    { what: 'the search box for the only row', list: three.slice(0, 1), deleted: 'apple', focus: searchBox },
  ])('after a delete hands the focus to $what', async ({ list, deleted, focus }) => {
    const { user, container } = await renderStored(list);
    await user.click(rowControl(deleted, 'Delete word'));
    const confirmation = dialogByTitle(container, 'Delete word');
    expect(document.activeElement).toBe(within(confirmation).getByRole('button', { name: 'Cancel' }));
    await user.click(within(confirmation).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByText(deleted)).not.toBeInTheDocument());
    await waitFor(() => expect(document.activeElement).toBe(focus()));
  });

  it('gives the focus back to the row after cancelling a delete', async () => {
    const { user, container } = await renderStored(three);
    await user.click(rowControl('bread', 'Delete word'));
    await user.click(within(dialogByTitle(container, 'Delete word')).getByRole('button', { name: 'Cancel' }));
    expect(document.activeElement).toBe(rowControl('bread', 'Delete word'));
  });

  it.each([
    { what: 'staying in place', from: 'bread', to: 'brioche' },
    { what: 'moving to the end of the list', from: 'apple', to: 'zucchini' },
  ])('gives the focus back to an edited row $what', async ({ from, to }) => {
    const { user, container } = await renderStored(three);
    await user.click(rowControl(from, 'Edit word'));
    const editor = dialogByTitle(container, 'Edit Word');
    expect(document.activeElement).toBe(fieldByLabel(editor, 'Word'));
    await user.clear(fieldByLabel(editor, 'Word'));
    await user.type(fieldByLabel(editor, 'Word'), to);
    await user.click(within(editor).getByRole('button', { name: 'Save' }));
    await screen.findByText(to);
    await waitFor(() => expect(document.activeElement).toBe(rowControl(to, 'Edit word')));
  });
});

describe('a long word list', () => {
  const rowHeight = 57;
  const many = (count: number) =>
    Array.from({ length: count }, (_, index) => word(index + 1, `word${String(index).padStart(5, '0')}`, `meaning ${index}`));
  const longList = many(5000);
  const last = longList.at(-1)!;

  function scrollWindowTo(y: number) {
    act(() => {
      Object.defineProperty(window, 'scrollY', { value: y, configurable: true });
      window.dispatchEvent(new Event('scroll'));
    });
  }
  const scrollToEnd = (count = longList.length) => scrollWindowTo(count * rowHeight - window.innerHeight);
  const wordRows = () => screen.getAllByRole<HTMLTableRowElement>('row').slice(1);
  const blankHeight = (container: HTMLElement) =>
    [...container.querySelectorAll<HTMLElement>('tbody tr[aria-hidden="true"]')].reduce(
      (sum, row) => sum + parseFloat(row.style.height),
      0,
    );

  beforeEach(() => {
    // The page scrolls itself when rows above the visible ones change size; jsdom has no scrolling.
    vi.spyOn(window, 'scrollTo').mockImplementation(((options: ScrollToOptions) => {
      Object.defineProperty(window, 'scrollY', { value: options.top ?? window.scrollY, configurable: true });
      window.dispatchEvent(new Event('scroll'));
    }) as typeof window.scrollTo);
  });
  afterEach(() => scrollWindowTo(0));

  it.each([
    { count: 200, whole: true },
    { count: 201, whole: false },
    { count: 5000, whole: false },
  ])('with $count words puts every row into the page: $whole', async ({ count, whole }) => {
    const list = many(count);
    const { container } = renderBook('/wordbook/3', (fake) => fake.reply('get_words', list));
    await screen.findByText(list[0].word);
    const rows = wordRows();
    if (whole) expect(rows).toHaveLength(count);
    else {
      expect(rows.length).toBeLessThan(100);
      // The rows left out are stood in for by blank rows of their height, so the table is as tall as the list.
      expect(blankHeight(container) + rows.length * rowHeight).toBe(count * rowHeight);
    }
    expect(within(rows[0]).getByText(list[0].word)).toHaveClass('font-medium');
    expect(screen.getAllByRole('columnheader').map((cell) => cell.textContent)).toEqual(['Word', 'Meaning', 'Actions']);
  });

  it('shows the last word when scrolled to the end', async () => {
    renderBook('/wordbook/3', (fake) => fake.reply('get_words', longList));
    await screen.findByText(longList[0].word);
    expect(screen.queryByText(last.word)).not.toBeInTheDocument();
    scrollToEnd();
    expect(await screen.findByText(last.word)).toBeInTheDocument();
    expect(wordRows().at(-1)).toHaveTextContent(`${last.word}${last.meaning}`);
    expect(screen.queryByText(longList[0].word)).not.toBeInTheDocument();
  });

  it('searches and sorts a long list, showing the answer from its first row', async () => {
    vi.useFakeTimers();
    try {
      const { bridge } = renderBook('/wordbook/3', (fake) =>
        fake.on('get_words', ({ params }) => {
          const { sortDirection, search } = params as { sortDirection: string; search: string | null };
          const found = longList.filter((row) => search === null || row.word.includes(search));
          return sortDirection === 'desc' ? [...found].reverse() : found;
        }),
      );
      await act(async () => {});
      await act(async () => {});
      fireEvent.click(screen.getByRole('button', { name: 'Word' }));
      await act(async () => {});
      expect(within(wordRows()[0]).getByText(last.word)).toBeInTheDocument();
      fireEvent.change(searchBox(), { target: { value: 'word0499' } });
      await act(async () => void vi.advanceTimersByTime(300));
      expect(lastParams(bridge)).toEqual({ topicId: 3, sortField: 'word', sortDirection: 'desc', search: 'word0499' });
      expect(wordRows().map((row) => row.cells[0].textContent)).toEqual(
        Array.from({ length: 10 }, (_, index) => `word0499${9 - index}`),
      );
    } finally {
      vi.useRealTimers();
    }
  });

  it('edits and deletes a word far down the list', async () => {
    let stored = longList;
    const { bridge, container } = renderBook('/wordbook/3', (fake) => {
      fake.on('get_words', () => stored);
      fake.reply('update_word', null);
      fake.on('delete_word', ({ id }) => {
        stored = stored.filter((row) => row.id !== id);
        return null;
      });
    });
    await screen.findByText(longList[0].word);
    scrollToEnd();
    const lastRow = () => screen.getByText(last.word).closest('tr')!;
    fireEvent.click(within(await waitFor(lastRow)).getByRole('button', { name: 'Edit word' }));
    const editor = dialogByTitle(container, 'Edit Word');
    expect(fieldByLabel(editor, 'Word').value).toBe(last.word);
    fireEvent.change(fieldByLabel(editor, 'Meaning'), { target: { value: 'the last one' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(editor).not.toHaveClass('modal-open'));
    expect(bridge.callsOf('update_word')).toEqual([{ id: last.id, word: last.word, meaning: 'the last one' }]);

    fireEvent.click(within(lastRow()).getByRole('button', { name: 'Delete word' }));
    const confirmation = dialogByTitle(container, 'Delete word');
    expect(within(confirmation).getByText(`Delete "${last.word}"? This can't be undone.`)).toBeInTheDocument();
    fireEvent.click(within(confirmation).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByText(last.word)).not.toBeInTheDocument());
    expect(bridge.callsOf('delete_word')).toEqual([{ id: last.id }]);
    // The window cannot stay scrolled past the shorter list's end.
    scrollToEnd(longList.length - 1);
    await waitFor(() => expect(wordRows().at(-1)).toHaveTextContent(longList.at(-2)!.word));
  });
});
