// Texts and addresses that several screens of both windows share.

import { appVersion } from '../generated/version';

/** The program's version as the interface shows it. */
export const appVersionText = `v${appVersion}`;

/** The maker's web site; its pages open in the system's default browser. */
export const websiteBaseUrl = 'https://velmor.app';
