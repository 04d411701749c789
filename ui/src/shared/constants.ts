// Texts and addresses that several screens of both windows share.

/** The program's version as the interface shows it. */
export const appVersionText = 'v0.3.2';

/** The maker's web site; its pages open in the system's default browser. */
export const websiteBaseUrl = 'https://velmor.app';
