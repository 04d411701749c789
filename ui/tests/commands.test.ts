// The program's commands as the interface sends them: names, argument objects with their keys in
// the order the program reads them, and error texts passed on unchanged.
import { describe, expect, it } from 'vitest';
import * as commands from '../src/bridge/commands';
import { installFakeBridge } from './fakeBridge';

describe('commands', () => {
  const sent: Array<{ call: () => Promise<unknown>; command: string; args: object }> = [
    { call: () => commands.addWord('apple', 'Apfel', 'food'), command: 'add_word', args: { word: 'apple', meaning: 'Apfel', topic: 'food' } },
    {
      call: () => commands.getWords({ topicId: 3, sortField: 'meaning', sortDirection: 'desc', search: 'ap' }),
      command: 'get_words',
      args: { params: { topicId: 3, sortField: 'meaning', sortDirection: 'desc', search: 'ap' } },
    },
    { call: () => commands.updateWord(7, 'pear', 'Birne'), command: 'update_word', args: { id: 7, word: 'pear', meaning: 'Birne' } },
    { call: () => commands.deleteWord(7), command: 'delete_word', args: { id: 7 } },
    { call: () => commands.getTopics(), command: 'get_topics', args: {} },
    { call: () => commands.toggleTopic('food'), command: 'toggle_topic', args: { topic: 'food' } },
    { call: () => commands.getSettings(), command: 'get_settings', args: {} },
    { call: () => commands.updateSettings(45, true), command: 'update_settings', args: { intervalMinutes: 45, isActive: true } },
    { call: () => commands.getUserData(), command: 'get_user_data', args: {} },
    { call: () => commands.login('ana@example.com', 'pw'), command: 'login', args: { email: 'ana@example.com', password: 'pw' } },
    { call: () => commands.logout(), command: 'logout', args: {} },
    { call: () => commands.getPendingUpdate(), command: 'get_pending_update', args: {} },
  ];

  it.each(sent)('sends $command with its arguments in order, and answers the reply', async ({ call, command, args }) => {
    const bridge = installFakeBridge();
    bridge.reply(command, { answer: command });
    await expect(call()).resolves.toEqual({ answer: command });
    expect(bridge.calls.map((entry) => entry.command)).toEqual([command]);
    expect(JSON.stringify(bridge.calls[0].args)).toBe(JSON.stringify(args));
  });

  it('rejects with the error text unchanged', async () => {
    const bridge = installFakeBridge();
    bridge.fail('update_word', 'UNIQUE constraint failed: words.word');
    await expect(commands.updateWord(1, 'a', 'b')).rejects.toBe('UNIQUE constraint failed: words.word');
  });
});
