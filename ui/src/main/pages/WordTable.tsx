// The words of one topic: search as you type (applied 300 ms after the last keystroke), sorting by
// word or meaning, and per row an edit dialog and a delete confirmation.
import { useCallback, useEffect, useRef, useState } from 'react';
import { toast } from 'react-hot-toast';
import { ArrowUpDown, ChevronDown, ChevronUp, Search } from 'lucide-react';
import { deleteWord as sendDeleteWord, getWords, type SortDirection, type SortField } from '../../bridge/commands';
import type { Word } from '../../shared/records';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { showsFocus } from '../components/focusRing';
import { Input } from '../components/Input';
import { useHeldState } from '../heldState';
import { WordEditDialog } from './WordEditDialog';
import { WordRows } from './WordRows';
import { neighbourOf, useFocusAfterDelete } from './useFocusAfterDelete';

const searchDelayMs = 300;

const columns: ReadonlyArray<{ field: SortField; label: string }> = [
  { field: 'word', label: 'Word' },
  { field: 'meaning', label: 'Meaning' },
];

function SortIcon({ active, direction }: { active: boolean; direction: SortDirection }) {
  if (!active) return <ArrowUpDown size={14} className="opacity-40" />;
  return direction === 'asc' ? <ChevronUp size={14} /> : <ChevronDown size={14} />;
}

export function WordTable({ topicId }: { topicId: number }) {
  const [typedSearch, setTypedSearch] = useState('');
  const [appliedSearch, setAppliedSearch] = useState('');
  const [sortField, setSortField] = useState<SortField>('word');
  const [sortDirection, setSortDirection] = useState<SortDirection>('asc');
  const [words, setWords] = useState<Word[]>([]);
  const [loading, setLoading] = useState(true);
  const [wordBeingEdited, setWordBeingEdited] = useState<Word | null>(null);
  const [wordToDelete, setWordToDelete] = useState<Word | null>(null);
  const [deleting, setDeleting] = useState(false);
  const tableRef = useRef<HTMLTableElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const focusAfterLoad = useFocusAfterDelete(tableRef, searchRef, words, loading);
  useHeldState(typedSearch !== '' || sortField !== 'word' || sortDirection !== 'asc');

  useEffect(() => {
    const timer = setTimeout(() => setAppliedSearch(typedSearch), searchDelayMs);
    return () => clearTimeout(timer);
  }, [typedSearch]);

  const loadWords = useCallback(async () => {
    setLoading(true);
    const search = appliedSearch.trim();
    try {
      setWords(
        await getWords({ topicId, sortField, sortDirection, search: search === '' ? null : search }),
      );
    } catch (error) {
      console.error('Failed to fetch words:', error);
      setWords([]);
    } finally {
      setLoading(false);
    }
  }, [topicId, sortField, sortDirection, appliedSearch]);

  useEffect(() => {
    // The load shows "Loading..." at once; its answer arrives later, from the program.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void loadWords();
  }, [loadWords]);

  const sortBy = (field: SortField) => {
    if (field === sortField) {
      setSortDirection(sortDirection === 'asc' ? 'desc' : 'asc');
    } else {
      setSortField(field);
      setSortDirection('asc');
    }
  };

  const deleteWord = async () => {
    if (!wordToDelete) return;
    // Asked now, while the pressed button has the focus: it is disabled while deleting.
    const fromKeyboard = showsFocus(document.activeElement);
    setDeleting(true);
    try {
      await sendDeleteWord(wordToDelete.id);
      focusAfterLoad(neighbourOf(words, wordToDelete.id)?.id, fromKeyboard);
      setWordToDelete(null);
      await loadWords();
    } catch (error) {
      console.error('Failed to delete word:', error);
      toast.error('Failed to delete word');
    } finally {
      setDeleting(false);
    }
  };

  let statusLine: string | null = null;
  if (loading) statusLine = 'Loading...';
  else if (words.length === 0)
    statusLine = appliedSearch.trim() ? 'No words match your search.' : 'No words in this topic yet.';

  return (
    <div className="card bg-base-200 shadow-sm">
      <div className="card-body gap-4">
        <Input
          type="text"
          placeholder="Search words..."
          icon={<Search size={16} className="opacity-60" />}
          iconPosition="left"
          className="w-full pl-9"
          wrapperClassName="max-w-xs"
          ref={searchRef}
          value={typedSearch}
          onChange={(event) => setTypedSearch(event.target.value)}
        />
        <div className="overflow-x-auto">
          <table className="table" ref={tableRef}>
            <thead>
              <tr>
                {columns.map(({ field, label }) => (
                  <th key={field}>
                    <button
                      type="button"
                      className="inline-flex items-center gap-1 cursor-pointer hover:text-primary"
                      onClick={() => sortBy(field)}
                    >
                      {label}
                      <SortIcon active={field === sortField} direction={sortDirection} />
                    </button>
                  </th>
                ))}
                <th className="text-right">Actions</th>
              </tr>
            </thead>
            <WordRows words={words} onEdit={setWordBeingEdited} onDelete={setWordToDelete} />
          </table>
          {statusLine && <div className="text-base-content/60 py-8 text-center">{statusLine}</div>}
        </div>
        <WordEditDialog
          word={wordBeingEdited}
          onClose={() => setWordBeingEdited(null)}
          onSaved={loadWords}
        />
        <ConfirmDialog
          isOpen={wordToDelete !== null}
          title="Delete word"
          message={`Delete "${wordToDelete?.word ?? ''}"? This can't be undone.`}
          confirmLabel="Delete"
          confirmVariant="error"
          isLoading={deleting}
          onConfirm={() => void deleteWord()}
          onCancel={() => setWordToDelete(null)}
        />
      </div>
    </div>
  );
}
