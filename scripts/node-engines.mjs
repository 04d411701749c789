// Whether a Node fits the engines that npm lock files record for the packages this machine
// installs (packages whose os, cpu or libc fields leave this machine out are skipped). It runs on
// the oldest Node it judges, Debian 12's Node 18, so it uses nothing newer, and it reads the
// ranges itself: `||`, hyphen ranges, ^, ~, >=, >, <, <=, =, x-ranges and `*`.
//   node node-engines.mjs [--version vX.Y.Z] LOCK_FILE...
// Exits 0 when the Node (this one, or the version given) fits every package, 1 when some package
// asks for another (the first line says how many and names one, a line for each follows), 2 on a
// lock file or a range it cannot read.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const versionPattern = /^v?(\d+)\.(\d+)\.(\d+)(?:-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?$/;

// A release version as [major, minor, patch]; a pre-release tag is read as its release.
export function parseVersion(text) {
  const match = versionPattern.exec(String(text).trim());
  if (match === null) throw new Error(`"${text}" is not a version`);
  return match.slice(1, 4).map(Number);
}

function compare(a, b) {
  for (let i = 0; i < 3; i += 1) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

const wildcard = (part) => part === undefined || part === "*" || part === "x" || part === "X";

// One comparator of a range, written `op major.minor.patch`, where op is one of >=, >, <, <=, =
// and `pre` marks a bound given with a pre-release tag, which a release equal to it exceeds.
function bound(op, version, pre = false) {
  return { op, version, pre };
}

// A version with parts left out or given as wildcards ("1.2", "1.x", "*"): the parts given
// before the first wildcard (`known` of them), the others as 0, and whether a pre-release tag
// follows.
const partialPattern =
  /^v?(\*|x|X|\d+)(?:\.(\*|x|X|\d+)(?:\.(\*|x|X|\d+)(-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?)?)?$/;

function parsePartial(text) {
  const match = partialPattern.exec(text);
  if (match === null) throw new Error(`"${text}" is not a version`);
  const parts = match.slice(1, 4);
  const first = parts.findIndex(wildcard);
  const known = first === -1 ? 3 : first;
  const low = parts.map((part, i) => (i < known ? Number(part) : 0));
  // The first version past all that the given parts name: 1.2 -> 1.3.0, 1 -> 2.0.0.
  const next = known === 1 ? [low[0] + 1, 0, 0] : [low[0], low[1] + 1, 0];
  return { low, next, known, pre: match[4] !== undefined };
}

// The comparators one token of a range stands for, e.g. "^1.2" for ">=1.2.0 <2.0.0".
function tokenBounds(token) {
  const [, op] = /^(<=|>=|<|>|=|\^|~>|~)?/.exec(token);
  const { low, next, known, pre } = parsePartial(token.slice(op?.length ?? 0));
  if (known === 0) return op === "<" || op === ">" ? [bound("<", [0, 0, 0])] : [];
  const [major, minor, patch] = low;
  switch (op) {
    case undefined:
    case "=":
      return known === 3 ? [bound("=", low, pre)] : [bound(">=", low), bound("<", next)];
    case ">=":
      return [bound(">=", low, pre)];
    case ">":
      return known === 3 ? [bound(">", low, pre)] : [bound(">=", next)];
    case "<":
      return [bound("<", low, pre)];
    case "<=":
      return known === 3 ? [bound("<=", low, pre)] : [bound("<", next)];
    case "~":
    case "~>":
      return [bound(">=", low, pre), bound("<", known === 1 ? next : [major, minor + 1, 0])];
    default: {
      // ^: the versions that keep the left-most non-zero part of the ones given.
      let top;
      if (major > 0 || known === 1) top = [major + 1, 0, 0];
      else if (minor > 0 || known === 2) top = [0, minor + 1, 0];
      else top = [0, 0, patch + 1];
      return [bound(">=", low, pre), bound("<", top)];
    }
  }
}

// "A - B": from A's first version to B, where a B with parts left out takes in all they name.
function hyphenBounds(from, to) {
  const low = parsePartial(from);
  const high = parsePartial(to);
  const bounds = low.known === 0 ? [] : [bound(">=", low.low, low.pre)];
  if (high.known === 3) bounds.push(bound("<=", high.low, high.pre));
  else if (high.known > 0) bounds.push(bound("<", high.next));
  return bounds;
}

// A range as alternatives (split at ||), each a list of comparators that must all hold.
export function parseRange(text) {
  if (typeof text !== "string") throw new Error(`${JSON.stringify(text)} is not a range`);
  return text.split("||").map((alternative) => {
    const part = alternative.trim();
    const hyphen = /^(\S+)\s+-\s+(\S+)$/.exec(part);
    if (hyphen !== null) return hyphenBounds(hyphen[1], hyphen[2]);
    // An operator may stand apart from its version (">= 20").
    const tokens = part.replace(/(<=|>=|<|>|=|\^|~>|~)\s+/g, "$1").split(/\s+/).filter((t) => t !== "");
    return tokens.flatMap(tokenBounds);
  });
}

function holds(version, { op, version: other, pre }) {
  // A release is past a pre-release of its own version: 20.0.0 > 20.0.0-rc.1.
  const order = compare(version, other) || (pre ? 1 : 0);
  switch (op) {
    case "=": return order === 0;
    case ">=": return order >= 0;
    case ">": return order > 0;
    case "<": return order < 0;
    default: return order <= 0;
  }
}

export function satisfies(version, range) {
  const release = parseVersion(version);
  return parseRange(range).some((alternative) => alternative.every((b) => holds(release, b)));
}

// Whether a package's os, cpu or libc list takes this machine in, as npm decides it: a list of
// names, any of which may be negated with "!".
function listTakes(list, value) {
  if (list === undefined) return true;
  const entries = Array.isArray(list) ? list : [list];
  if (entries.length === 1 && entries[0] === "any") return true;
  let negated = 0;
  let named = false;
  for (const entry of entries) {
    if (entry.startsWith("!")) {
      if (entry.slice(1) === value) return false;
      negated += 1;
    } else if (entry === value) {
      named = true;
    }
  }
  return named || negated === entries.length;
}

// This machine's platform, processor and C library, as npm's os, cpu and libc fields name them.
// The C library is read from Node's diagnostic report, which takes a moment, so only when a
// package names one.
export function thisMachine() {
  let libc;
  return {
    platform: process.platform,
    arch: process.arch,
    get libc() {
      libc ??= process.report?.getReport?.().header?.glibcVersionRuntime ? "glibc" : "musl";
      return libc;
    },
  };
}

// The packages of one parsed lock file that this machine installs and whose engines leave the
// Node version out, as { name, range }.
export function unmetEngines(lock, version, machine) {
  if (lock === null || typeof lock !== "object" || typeof lock.packages !== "object") {
    throw new Error("not an npm lock file of version 2 or 3 (it has no \"packages\")");
  }
  const unmet = [];
  for (const [path, entry] of Object.entries(lock.packages)) {
    const range = entry?.engines?.node;
    if (range === undefined) continue;
    const name = entry.name ?? path.slice(path.lastIndexOf("node_modules/") + "node_modules/".length);
    const label = entry.version === undefined ? name : `${name}@${entry.version}`;
    const installed = listTakes(entry.os, machine.platform) && listTakes(entry.cpu, machine.arch) &&
      (machine.platform !== "linux" || listTakes(entry.libc, machine.libc));
    if (!installed) continue;
    let fits;
    try {
      fits = satisfies(version, range);
    } catch (error) {
      throw new Error(`${label}: engines.node "${range}": ${error.message}`);
    }
    if (!fits) unmet.push({ name: label, range });
  }
  return unmet;
}

function main(args) {
  let version = process.version;
  if (args[0] === "--version") {
    version = args[1];
    args = args.slice(2);
  }
  if (args.length === 0 || version === undefined) {
    console.error("usage: node node-engines.mjs [--version vX.Y.Z] LOCK_FILE...");
    return 2;
  }
  const machine = thisMachine();
  const unmet = [];
  try {
    parseVersion(version);
    for (const file of args) {
      let lock;
      try {
        lock = JSON.parse(readFileSync(file, "utf8"));
      } catch (error) {
        throw new Error(`cannot read ${file}: ${error.message}`);
      }
      try {
        unmet.push(...unmetEngines(lock, version, machine));
      } catch (error) {
        throw new Error(`${file}: ${error.message}`);
      }
    }
  } catch (error) {
    console.error(`node-engines.mjs: ${error.message}`);
    return 2;
  }
  if (unmet.length === 0) return 0;
  const [first] = unmet;
  const packages = unmet.length === 1 ? "1 npm package" : `${unmet.length} npm packages`;
  console.log(`Node ${version} does not fit the engines of ${packages}, ` +
    `e.g. ${first.name} (node ${first.range})`);
  for (const { name, range } of unmet) console.log(`  ${name}: node ${range}`);
  return 1;
}

if (process.argv[1] !== undefined && import.meta.url === pathToFileURL(process.argv[1]).href) {
  process.exitCode = main(process.argv.slice(2));
}
