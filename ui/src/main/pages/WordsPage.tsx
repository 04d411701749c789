// The first screen: add a word with its meaning and topic, and switch topics on and off.
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { Link } from 'react-router-dom';
import { toast } from 'react-hot-toast';
import { addWord as sendAddWord, getTopics, toggleTopic as sendToggleTopic } from '../../bridge/commands';
import { Button } from '../../shared/components/Button';
import type { Topic } from '../../shared/records';
import { Input } from '../components/Input';
import { useHeldState } from '../heldState';
import { Toggle } from '../components/Toggle';

const defaultTopic = 'general';

export function WordsPage() {
  const [word, setWord] = useState('');
  const [meaning, setMeaning] = useState('');
  const [topic, setTopic] = useState(defaultTopic);
  const [topics, setTopics] = useState<Topic[]>([]);
  const [adding, setAdding] = useState(false);
  useHeldState(word !== '' || meaning !== '' || topic !== defaultTopic);

  const loadTopics = useCallback(async () => {
    try {
      setTopics(await getTopics());
    } catch (error) {
      console.error('Failed to fetch topics:', error);
    }
  }, []);

  useEffect(() => {
    getTopics().then(setTopics, (error: unknown) => console.error('Failed to fetch topics:', error));
  }, []);

  const addWord = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const trimmedWord = word.trim();
    const trimmedMeaning = meaning.trim();
    if (!trimmedWord || !trimmedMeaning) return;
    setAdding(true);
    try {
      await sendAddWord(trimmedWord, trimmedMeaning, topic.trim() || defaultTopic);
      setWord('');
      setMeaning('');
      await loadTopics();
    } catch (error) {
      console.error('Failed to add word:', error);
      toast.error('Failed to add word');
    } finally {
      setAdding(false);
    }
  };

  const toggleTopic = async (name: string) => {
    try {
      await sendToggleTopic(name);
      setTopics((current) =>
        current.map((entry) => (entry.topic === name ? { ...entry, is_active: !entry.is_active } : entry)),
      );
    } catch (error) {
      console.error('Failed to toggle topic:', error);
    }
  };

  return (
    <div className="space-y-8">
      <div className="card bg-base-200 shadow-sm">
        <div className="card-body">
          <h2 className="card-title">Add a Word</h2>
          <form className="space-y-4" onSubmit={(event) => void addWord(event)}>
            <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
              <Input
                type="text"
                label="Word"
                placeholder="e.g. hello"
                required
                className="w-full"
                value={word}
                onChange={(event) => setWord(event.target.value)}
              />
              <Input
                type="text"
                label="Meaning"
                placeholder="e.g. bonjour"
                required
                className="w-full"
                value={meaning}
                onChange={(event) => setMeaning(event.target.value)}
              />
              <Input
                type="text"
                label="Topic"
                placeholder="general"
                className="w-full"
                value={topic}
                onChange={(event) => setTopic(event.target.value)}
              />
            </div>
            <Button type="submit" disabled={adding}>
              {adding ? 'Adding...' : 'Add Word'}
            </Button>
          </form>
        </div>
      </div>

      <div>
        <h2 className="text-xl font-bold mb-4">Topics</h2>
        {topics.length === 0 ? (
          <p className="text-base-content/60">No topics yet. Add a word to create your first topic.</p>
        ) : (
          <div className="grid grid-cols-2 gap-4 md:grid-cols-3 lg:grid-cols-4">
            {topics.map((entry) => (
              <div key={entry.id} className="card bg-base-200 shadow-sm">
                <div className="card-body flex-row items-center justify-between p-4">
                  <Link to={`/wordbook/${entry.id}`} className="link link-primary font-medium truncate">
                    {entry.topic}
                  </Link>
                  <Toggle checked={entry.is_active} onChange={() => void toggleTopic(entry.topic)} />
                </div>
              </div>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
