// The program's store and account commands, one typed function each: the only place in the
// interface that names them. Every function resolves with the command's answer or rejects with its
// error value unchanged (a text for every command of the program).
import type { AppConfigs, Settings, Topic, UserProfile, Word } from '../shared/records';
import { invoke } from './index';

export type SortField = 'word' | 'meaning';
export type SortDirection = 'asc' | 'desc';

/** The argument `params` of `getWords`; `search` is null (or absent) for no search. Keys in this order. */
export interface GetWordsParams {
  topicId: number;
  sortField: SortField;
  sortDirection: SortDirection;
  search?: string | null;
}

export function addWord(word: string, meaning: string, topic: string): Promise<null> {
  return invoke<null>('add_word', { word, meaning, topic });
}

export function getWords(params: GetWordsParams): Promise<Word[]> {
  return invoke<Word[]>('get_words', { params });
}

export function updateWord(id: number, word: string, meaning: string): Promise<null> {
  return invoke<null>('update_word', { id, word, meaning });
}

export function deleteWord(id: number): Promise<null> {
  return invoke<null>('delete_word', { id });
}

export function getTopics(): Promise<Topic[]> {
  return invoke<Topic[]>('get_topics');
}

/** Switches the topic named `topic` on or off; answers the topic's new state. */
export function toggleTopic(topic: string): Promise<boolean> {
  return invoke<boolean>('toggle_topic', { topic });
}

export function getSettings(): Promise<Settings> {
  return invoke<Settings>('get_settings');
}

export function updateSettings(intervalMinutes: number, isActive: boolean): Promise<null> {
  return invoke<null>('update_settings', { intervalMinutes, isActive });
}

/** The signed-in user's profile, or null while nobody is signed in. */
export function getUserData(): Promise<UserProfile | null> {
  return invoke<UserProfile | null>('get_user_data');
}

export function login(email: string, password: string): Promise<UserProfile> {
  return invoke<UserProfile>('login', { email, password });
}

export function logout(): Promise<null> {
  return invoke<null>('logout');
}

/** The published configuration of a newer version, or null when there is none. */
export function getPendingUpdate(): Promise<AppConfigs | null> {
  return invoke<AppConfigs | null>('get_pending_update');
}
