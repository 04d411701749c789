// The records that the program's commands answer, as the pages receive them.

export interface Word {
  id: number;
  word: string;
  meaning: string;
  topic: string;
  times_shown: number;
  last_shown: string | null;
  created_at: string;
}

export interface Topic {
  id: number;
  topic: string;
  is_active: boolean;
}

export interface Settings {
  id: number;
  interval_minutes: number;
  is_active: boolean;
}

export interface UserProfile {
  id: string;
  email: string;
  role: string;
  isEmailVerified: boolean;
}

export interface AppConfigs {
  latestVersion: string;
  showNotification: boolean;
}
