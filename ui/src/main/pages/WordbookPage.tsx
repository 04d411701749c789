// One topic's word book: a way back, the topic's name, and its words.
import { useEffect, useState } from 'react';
import { Link, useParams } from 'react-router-dom';
import { ArrowLeft } from 'lucide-react';
import { getTopics } from '../../bridge/commands';
import { WordTable } from './WordTable';

export function WordbookPage() {
  const { topicId = '' } = useParams();
  const [topicName, setTopicName] = useState('');

  useEffect(() => {
    getTopics().then(
      (topics) => setTopicName(topics.find((topic) => String(topic.id) === topicId)?.topic ?? ''),
      (error: unknown) => console.error('Failed to fetch topics:', error),
    );
  }, [topicId]);

  return (
    <div className="space-y-6">
      <div className="flex items-center justify-between gap-4">
        <Link to="/" className="link link-hover inline-flex items-center gap-1">
          <ArrowLeft size={18} />
          Back to Words page
        </Link>
        <h1 className="text-2xl font-bold truncate">{topicName}</h1>
      </div>
      <WordTable topicId={Number(topicId)} />
    </div>
  );
}
