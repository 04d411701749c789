// The closing times of the toasts in the toast area. Every toast has its own clock: it runs only
// while that toast is not paused, so a pause of one toast, or one that began before a toast was
// raised, never shortens or lengthens the time of another.

export interface ClockedToast {
  id: string;
  /** When the toast was raised; a toast raised again under the same id starts a fresh clock. */
  createdAt: number;
  /** How long the toast stays while not paused; Infinity for a toast that never closes itself. */
  lifetime: number;
  paused: boolean;
}

interface Clock {
  createdAt: number;
  remaining: number;
  runningSince: number | null;
  timer: ReturnType<typeof setTimeout> | null;
}

/** One per toast area; belongs to the page's script thread. */
export class ToastClocks {
  private readonly clocks = new Map<string, Clock>();

  constructor(
    private readonly expire: (id: string) => void,
    private readonly now: () => number = Date.now,
  ) {}

  /** Brings the clocks in line with the toasts now shown; clocks of toasts gone are dropped. */
  update(toasts: readonly ClockedToast[]): void {
    const shown = new Set<string>();
    for (const item of toasts) {
      if (item.lifetime === Infinity) continue;
      shown.add(item.id);
      let clock = this.clocks.get(item.id);
      if (clock && clock.createdAt !== item.createdAt) {
        this.stop(clock);
        clock = undefined;
      }
      if (!clock) {
        clock = { createdAt: item.createdAt, remaining: item.lifetime, runningSince: null, timer: null };
        this.clocks.set(item.id, clock);
      }
      if (item.paused) this.pause(clock);
      else this.run(item.id, clock);
    }
    for (const [id, clock] of this.clocks) {
      if (shown.has(id)) continue;
      this.stop(clock);
      this.clocks.delete(id);
    }
  }

  /** Stops every clock; the area is going away. */
  clear(): void {
    this.clocks.forEach((clock) => this.stop(clock));
    this.clocks.clear();
  }

  private run(id: string, clock: Clock): void {
    if (clock.runningSince !== null) return;
    clock.runningSince = this.now();
    clock.timer = setTimeout(() => {
      clock.timer = null;
      this.expire(id);
    }, Math.max(clock.remaining, 0));
  }

  private pause(clock: Clock): void {
    if (clock.runningSince === null) return;
    clock.remaining -= this.now() - clock.runningSince;
    clock.runningSince = null;
    this.stop(clock);
  }

  private stop(clock: Clock): void {
    if (clock.timer !== null) clearTimeout(clock.timer);
    clock.timer = null;
  }
}
