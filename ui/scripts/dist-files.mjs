// Checks a built interface folder: exactly the files the program embeds, pages that name exactly
// those files, no inline scripts, and modules that reach the shared module by a relative address.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

const hash = '[A-Za-z0-9_-]{8}';

/** The built files, by role; the program embeds every one of them. */
function expectedFiles() {
  const files = [
    { role: 'main page', pattern: /^index\.html$/ },
    { role: 'About page', pattern: /^about\.html$/ },
    { role: 'interface style sheet', pattern: new RegExp(`^assets/index-${hash}\\.css$`) },
    { role: 'toast style sheet', pattern: new RegExp(`^assets/main-${hash}\\.css$`) },
    { role: 'shared module', pattern: new RegExp(`^assets/index-${hash}\\.js$`) },
    { role: 'main module', pattern: new RegExp(`^assets/main-${hash}\\.js$`) },
    { role: 'About module', pattern: new RegExp(`^assets/about-${hash}\\.js$`) },
    { role: 'logo', pattern: /^velmor_logo_1024_square\.png$/ },
  ];
  return files;
}

function listFiles(root) {
  const found = [];
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) walk(path);
      else found.push(relative(root, path).split(sep).join('/'));
    }
  };
  walk(root);
  return found.sort();
}

function attributeValues(html, tag, attribute) {
  const values = [];
  for (const element of html.matchAll(new RegExp(`<${tag}\\b[^>]*>`, 'g'))) {
    const value = element[0].match(new RegExp(`\\s${attribute}="([^"]*)"`));
    values.push(value ? value[1] : null);
  }
  return values;
}

function checkPage(html, page, files, problems) {
  const title = html.match(/<title>([^<]*)<\/title>/);
  if (!title || title[1] !== page.title) problems.push(`${page.name}: title is not "${page.title}"`);
  const scripts = attributeValues(html, 'script', 'src');
  if (scripts.some((src) => src === null)) problems.push(`${page.name}: has an inline script`);
  if (/rel="(shortcut )?icon"/.test(html)) problems.push(`${page.name}: has a page-icon link`);
  const named = [...scripts, ...attributeValues(html, 'link', 'href')].filter((value) => value !== null);
  const expected = page.loads.map((role) => `/${files.get(role)}`);
  if (named.join(' ') !== expected.join(' ')) {
    problems.push(`${page.name}: names ${named.join(', ')} instead of ${expected.join(', ')}`);
  }
}

// Brace depth at `index`, skipping quoted strings (data addresses may hold braces).
function depthAt(css, index) {
  let depth = 0;
  let quote = null;
  for (let i = 0; i < index; i += 1) {
    const c = css[i];
    if (quote) {
      if (c === '\\') i += 1;
      else if (c === quote) quote = null;
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '{') depth += 1;
    else if (c === '}') depth -= 1;
  }
  return depth;
}

function checkStyleSheet(css, problems) {
  const themes = [...css.matchAll(/data-theme=["']?([\w-]+)/g)].map((match) => match[1]);
  if (themes.join(' ') !== 'caramellatte') {
    problems.push(`interface style sheet: themes ${themes.join(', ') || 'none'} instead of caramellatte alone`);
  }
  const ownRule =
    /:root\{[^}]*user-select:none[^}]*\}input,textarea,\[contenteditable=["']?true["']?\]\{[^}]*user-select:text[^}]*\}/;
  const found = ownRule.exec(css);
  if (!found) problems.push('interface style sheet: the text selection rule is missing');
  else if (depthAt(css, found.index) !== 0 || /@layer\b/.test(css.slice(found.index))) {
    problems.push('interface style sheet: the text selection rule is not after the framework rules');
  }
}

/** Returns the list of problems found in the built folder; empty when it is as the program needs. */
export function checkDist(distDir) {
  if (!existsSync(distDir)) return [`${distDir} does not exist`];
  const problems = [];
  const present = listFiles(distDir);
  const files = new Map();
  for (const { role, pattern } of expectedFiles()) {
    const matches = present.filter((file) => pattern.test(file));
    if (matches.length !== 1) problems.push(`expected one ${role} (${pattern}), found ${matches.length}`);
    else files.set(role, matches[0]);
  }
  const extra = present.filter((file) => ![...files.values()].includes(file));
  if (extra.length) problems.push(`unexpected files: ${extra.join(', ')}`);
  if (problems.length) return problems;

  const read = (role) => readFileSync(join(distDir, files.get(role)), 'utf8');
  checkPage(read('main page'), {
    name: 'index.html',
    title: 'Velmor',
    loads: ['main module', 'shared module', 'interface style sheet', 'toast style sheet'],
  }, files, problems);
  checkPage(read('About page'), {
    name: 'about.html',
    title: 'About Velmor',
    loads: ['About module', 'shared module', 'interface style sheet'],
  }, files, problems);

  checkStyleSheet(read('interface style sheet'), problems);

  const sharedImport = `"./${files.get('shared module').slice('assets/'.length)}"`;
  for (const role of ['main module', 'About module']) {
    if (!read(role).includes(sharedImport)) problems.push(`${role} does not import ${sharedImport}`);
  }
  return problems;
}
