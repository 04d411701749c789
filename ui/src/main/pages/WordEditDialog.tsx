// The dialog that changes one word and its meaning.
import { useState } from 'react';
import { toast } from 'react-hot-toast';
import { updateWord } from '../../bridge/commands';
import { Button } from '../../shared/components/Button';
import type { Word } from '../../shared/records';
import { Input } from '../components/Input';
import { Modal } from '../components/Modal';

export interface WordEditDialogProps {
  word: Word | null;
  onClose: () => void;
  onSaved: () => Promise<void>;
}

export function WordEditDialog({ word, onClose, onSaved }: WordEditDialogProps) {
  const [wordText, setWordText] = useState('');
  const [meaningText, setMeaningText] = useState('');
  const [saving, setSaving] = useState(false);

  // Whenever the word being edited becomes a word, the fields take its texts.
  const [filledFrom, setFilledFrom] = useState<Word | null>(null);
  if (word !== filledFrom) {
    setFilledFrom(word);
    if (word) {
      setWordText(word.word);
      setMeaningText(word.meaning);
    }
  }

  const save = async () => {
    const trimmedWord = wordText.trim();
    const trimmedMeaning = meaningText.trim();
    if (!word || !trimmedWord || !trimmedMeaning) return;
    setSaving(true);
    try {
      await updateWord(word.id, trimmedWord, trimmedMeaning);
      void onSaved();
      onClose();
    } catch (error) {
      console.error('Failed to update word:', error);
      toast.error('Failed to update word');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      isOpen={word !== null}
      onClose={onClose}
      title="Edit Word"
      actions={
        <>
          <Button styleType="ghost" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button isLoading={saving} onClick={() => void save()}>
            Save
          </Button>
        </>
      }
    >
      <div className="space-y-4">
        <Input
          type="text"
          label="Word"
          className="w-full"
          value={wordText}
          onChange={(event) => setWordText(event.target.value)}
        />
        <Input
          type="text"
          label="Meaning"
          className="w-full"
          value={meaningText}
          onChange={(event) => setMeaningText(event.target.value)}
        />
      </div>
    </Modal>
  );
}
