// The program's commands as the pages send them (src/bridge/commands.ts), checked against the
// command table that the build writes (command_table.json, its path in VELMOR_COMMAND_TABLE):
// each command exists, with the table's argument keys in order and a value of each one's kind;
// and the record types of src/shared/records.ts, with the keys of the program's answers in order.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import * as commands from '../src/bridge/commands';
import { installFakeBridge } from './fakeBridge';

interface TableArgument {
  key: string;
  kind: string;
}
interface TableRow {
  name: string;
  arguments: TableArgument[];
}
interface ProgramTable {
  commands: TableRow[];
  /** Each record's keys in the order the program writes them. */
  records: Record<string, string[]>;
}

function loadTable(): ProgramTable {
  const path = process.env.VELMOR_COMMAND_TABLE;
  if (!path) {
    throw new Error(
      'VELMOR_COMMAND_TABLE is not set: it names the command table the build writes ' +
        '(build/<preset>/command_table.json); scripts/run-tests.sh sets it',
    );
  }
  if (!existsSync(path)) {
    throw new Error(
      `VELMOR_COMMAND_TABLE names ${path}, which does not exist: build a preset with the tests ` +
        '(cmake --build --preset default) first',
    );
  }
  return JSON.parse(readFileSync(path, 'utf8')) as ProgramTable;
}

const { commands: table, records } = loadTable();

const srcDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'src');
const commandsFile = join(srcDir, 'bridge', 'commands.ts');
const recordsFile = join(srcDir, 'shared', 'records.ts');

// The member names of each exported interface of records.ts, in the order they are declared.
function readInterfaceKeys(): Map<string, string[]> {
  const source = ts.createSourceFile(recordsFile, readFileSync(recordsFile, 'utf8'), ts.ScriptTarget.ES2022, true);
  const found = new Map<string, string[]>();
  for (const statement of source.statements) {
    if (!ts.isInterfaceDeclaration(statement)) continue;
    found.set(
      statement.name.text,
      statement.members.map((member) => (member.name ? member.name.getText(source) : '(no name)')),
    );
  }
  return found;
}

// The table's kind of each TypeScript parameter type the functions take. A JSON number that is
// not whole is refused by the program, which the calls below check with whole numbers.
const kindOfType: Record<string, string> = {
  string: 'text',
  number: 'integer',
  boolean: 'boolean',
  GetWordsParams: 'get_words_params',
};

interface SentArgument extends TableArgument {
  /** The index of the function's parameter that the argument's value is. */
  parameter: number;
}
interface Sender {
  fn: string;
  command: string;
  args: SentArgument[];
}

function isInvokeCall(node: ts.Node): node is ts.CallExpression {
  return ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === 'invoke';
}

function invokeCalls(root: ts.Node): ts.CallExpression[] {
  const found: ts.CallExpression[] = [];
  const visit = (node: ts.Node) => {
    if (isInvokeCall(node)) found.push(node);
    ts.forEachChild(node, visit);
  };
  visit(root);
  return found;
}

// What each exported function of commands.ts sends, read from its source with the type checker:
// the command's name and, for each member of the argument object, its key, the parameter it
// passes (the one of the same name) and that parameter's kind. What cannot be read so is a
// problem.
function readSenders(): { senders: Sender[]; problems: string[] } {
  const program = ts.createProgram([commandsFile], {
    strict: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    noEmit: true,
    skipLibCheck: true,
    types: [],
  });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(commandsFile);
  if (!source) throw new Error(`cannot read ${commandsFile}`);
  const senders: Sender[] = [];
  const problems: string[] = [];

  for (const statement of source.statements) {
    if (!ts.isFunctionDeclaration(statement) || !statement.name || !statement.body) continue;
    if (!statement.modifiers?.some((modifier) => modifier.kind === ts.SyntaxKind.ExportKeyword)) continue;
    const fn = statement.name.text;
    const calls = invokeCalls(statement.body);
    if (calls.length !== 1) {
      problems.push(`${fn} calls invoke ${calls.length} times`);
      continue;
    }
    const [name, argsObject] = calls[0].arguments;
    if (!name || !ts.isStringLiteral(name)) {
      problems.push(`${fn} names its command by something other than a literal`);
      continue;
    }
    const args: SentArgument[] = [];
    if (argsObject && !ts.isObjectLiteralExpression(argsObject)) {
      problems.push(`${fn} sends an argument object that is not written out`);
      continue;
    }
    for (const member of argsObject?.properties ?? []) {
      let value: ts.Symbol | undefined;
      if (ts.isShorthandPropertyAssignment(member)) {
        value = checker.getShorthandAssignmentValueSymbol(member);
      } else if (ts.isPropertyAssignment(member) && ts.isIdentifier(member.initializer)) {
        value = checker.getSymbolAtLocation(member.initializer);
      }
      const declaration = value?.valueDeclaration;
      if (!member.name || !ts.isIdentifier(member.name) || !declaration || !ts.isParameter(declaration)) {
        problems.push(`${fn}: a member of its arguments is not one of its parameters`);
        continue;
      }
      // A member named after another parameter is a swap the kinds alone may not show.
      if (ts.isIdentifier(declaration.name) && declaration.name.text !== member.name.text) {
        problems.push(`${fn}: the member ${member.name.text} is given the parameter ${declaration.name.text}`);
      }
      const typeText = checker.typeToString(checker.getTypeAtLocation(declaration));
      args.push({
        key: member.name.text,
        kind: kindOfType[typeText] ?? `no kind for the type ${typeText}`,
        parameter: statement.parameters.indexOf(declaration),
      });
    }
    senders.push({ fn, command: name.text, args });
  }
  return { senders, problems };
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const { senders, problems } = readSenders();

// A value of each kind, different for each parameter so that a swapped pair shows.
const sampleOfKind: Record<string, (parameter: number) => unknown> = {
  text: (parameter) => `text ${parameter}`,
  integer: (parameter) => 40 + parameter,
  boolean: (parameter) => parameter % 2 === 0,
  get_words_params: () => ({ topicId: 3, sortField: 'meaning', sortDirection: 'desc', search: 'ap' }),
};

describe('the commands the pages send, against the program table', () => {
  it('reads every function of commands.ts as one command with its parameters as arguments', () => {
    expect(problems).toEqual([]);
    expect(senders.length).toBeGreaterThan(0);
  });

  it('finds program commands named nowhere in the pages but in commands.ts', () => {
    const elsewhere = sourceFiles(srcDir)
      .filter((file) => file !== commandsFile)
      .flatMap((file) => {
        const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.ES2022, true);
        return invokeCalls(source)
          .filter(({ arguments: [name] }) => !(name && ts.isStringLiteral(name) && name.text.startsWith('plugin:')))
          .map((call) => `${relative(srcDir, file)}: ${call.getText(source)}`);
      });
    expect(elsewhere).toEqual([]);
  });

  it.each(senders)('$fn sends $command, a command of the table', ({ command }) => {
    expect(table.map((row) => row.name)).toContain(command);
  });

  it.each(table)("$name is sent by one function, with the table's argument keys and kinds in order", (row) => {
    const sending = senders.filter((sender) => sender.command === row.name);
    expect(sending.map((sender) => sender.fn)).toHaveLength(1);
    expect(sending[0].args.map(({ key, kind }) => ({ key, kind }))).toEqual(row.arguments);
  });

  it.each(senders)('$fn passes its parameters as they are, and answers the reply', async ({ fn, command, args }) => {
    const parameters: unknown[] = [];
    for (const arg of args) parameters[arg.parameter] = sampleOfKind[arg.kind]?.(arg.parameter);
    const expected = Object.fromEntries(args.map((arg) => [arg.key, parameters[arg.parameter]]));

    const bridge = installFakeBridge();
    bridge.reply(command, { answer: command });
    const call = (commands as unknown as Record<string, (...values: unknown[]) => Promise<unknown>>)[fn];
    await expect(call(...parameters)).resolves.toEqual({ answer: command });
    expect(bridge.calls.map((entry) => entry.command)).toEqual([command]);
    expect(JSON.stringify(bridge.calls[0].args)).toBe(JSON.stringify(expected));
  });

  it('rejects with the error text unchanged', async () => {
    const bridge = installFakeBridge();
    bridge.fail('update_word', 'UNIQUE constraint failed: words.word');
    await expect(commands.updateWord(1, 'a', 'b')).rejects.toBe('UNIQUE constraint failed: words.word');
  });
});

describe("the interface's record types, against the program's records", () => {
  const interfaceKeys = readInterfaceKeys();

  it('has the records it checks', () => {
    expect(Object.keys(records)).toEqual(['Word', 'Topic', 'Settings']);
  });

  it.each(Object.entries(records))("%s of records.ts declares the program's keys in their order", (name, keys) => {
    expect(interfaceKeys.get(name)).toEqual(keys);
  });
});
