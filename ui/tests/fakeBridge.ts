// A stand-in for the bridge that the shell injects: it answers commands from per-test handlers,
// refuses unknown commands with the shell's own text, and delivers events on demand.
import type { EventMessage, ShellBridge } from '../src/bridge';

export type Responder = (args: Record<string, unknown>) => unknown;

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeBridge {
  /** Every invoke in order, platform commands included. */
  calls: Call[];
  /** Invokes and subscriptions in order, as "invoke NAME" and "listen EVENT". */
  log: string[];
  /** Answers `command` with what `responder` returns; a throw rejects with the thrown value. */
  on(command: string, responder: Responder): void;
  reply(command: string, value: unknown): void;
  fail(command: string, error: unknown): void;
  callsOf(command: string): Array<Record<string, unknown>>;
  emit(event: string, payload?: unknown): void;
  subscriptions(event: string): number;
  /** The page's answer to the shell's question whether a reload would lose anything. */
  holdsState(): boolean;
}

export function installFakeBridge(label = 'main'): FakeBridge {
  const responders = new Map<string, Responder>();
  const listeners = new Map<number, { event: string; handler: (message: EventMessage) => void }>();
  let nextId = 1;
  const calls: Call[] = [];
  const log: string[] = [];
  let heldStateProbe: (() => boolean) | null = null;

  const bridge: ShellBridge = {
    label,
    setHeldStateProbe(probe) {
      heldStateProbe = probe;
    },
    invoke(command, args) {
      calls.push({ command, args });
      log.push(`invoke ${command}`);
      const responder = responders.get(command);
      if (!responder) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(responder(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    async listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      log.push(`listen ${event}`);
      return () => {
        listeners.delete(id);
      };
    },
  };
  Object.defineProperty(window, '__bridge', { value: bridge, configurable: true, writable: true });

  return {
    calls,
    log,
    on: (command, responder) => void responders.set(command, responder),
    reply: (command, value) => void responders.set(command, () => value),
    fail: (command, error) =>
      void responders.set(command, () => {
        throw error;
      }),
    callsOf: (command) => calls.filter((call) => call.command === command).map((call) => call.args),
    emit(event, payload = null) {
      for (const [id, listener] of [...listeners]) {
        if (listener.event === event) listener.handler({ event, id, payload });
      }
    },
    subscriptions: (event) => [...listeners.values()].filter((listener) => listener.event === event).length,
    // As the shell's bridge answers: no probe holds nothing, anything but false holds.
    holdsState: () => heldStateProbe !== null && heldStateProbe() !== false,
  };
}

/** A promise whose settling the test decides. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
