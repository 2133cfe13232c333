// The package's types bite, and the package installs: the packed tarball is installed into a
// scratch folder, where one consumer must compile under --strict and another must fail on every
// line marked "must fail" and on no other. A build for another shell word gets matching names.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../../page-api');
const built = process.env.VORNEX_PAGE_API_DIR;
const namesPath = process.env.VORNEX_NAMES_JSON;
if (!built || !namesPath) throw new Error('VORNEX_PAGE_API_DIR and VORNEX_NAMES_JSON must name the built package and names.json');
const names = JSON.parse(readFileSync(namesPath, 'utf8'));
const tsc = path.join(source, 'node_modules', 'typescript', 'bin', 'tsc');

const strictConfig = {
  compilerOptions: {
    strict: true,
    noEmit: true,
    target: 'ES2022',
    module: 'ES2022',
    moduleResolution: 'Bundler',
    lib: ['ES2022', 'DOM'],
    types: [],
  },
};

// Compiles `file` in `folder` under --strict; answers the error lines of that file as
// [{line, text}] (an empty list when it compiles).
function compile(folder, file) {
  writeFileSync(path.join(folder, 'tsconfig.json'), JSON.stringify({ ...strictConfig, files: [file] }));
  const run = spawnSync(process.execPath, [tsc, '-p', folder, '--pretty', 'false'], { encoding: 'utf8' });
  const errors = [...run.stdout.matchAll(/^(.+?)\((\d+),\d+\): error (TS\d+: .*)$/gm)].map((m) => ({
    file: path.basename(m[1]),
    line: Number(m[2]),
    text: m[3],
  }));
  if (run.status !== 0 && errors.length === 0) throw new Error(`tsc failed without diagnostics:\n${run.stdout}${run.stderr}`);
  return errors;
}

let scratch;
let tarball;
before(() => {
  scratch = mkdtempSync(path.join(tmpdir(), 'vornex-page-api-'));
  const packed = JSON.parse(
    execFileSync('npm', ['pack', '--json', '--pack-destination', scratch, built], { encoding: 'utf8', cwd: scratch }),
  )[0];
  tarball = packed;
  writeFileSync(path.join(scratch, 'package.json'), JSON.stringify({ name: 'consumer', private: true, type: 'module' }));
  execFileSync(
    'npm',
    ['install', '--offline', '--no-audit', '--no-fund', '--no-package-lock', '--loglevel=error', path.join(scratch, packed.filename)],
    { cwd: scratch, stdio: 'inherit' },
  );
  cpSync(path.join(here, 'consumers'), scratch, { recursive: true });
});
after(() => rmSync(scratch, { recursive: true, force: true }));

describe('the packed package', () => {
  test('holds the compiled modules with their declarations and no sources, and runs outside the shell', async () => {
    assert.equal(tarball.name, '@vornex/api');
    const files = tarball.files.map((f) => f.path).sort();
    for (const module of ['index', 'core', 'event', 'window', 'app', 'path', 'image', 'menu', 'names']) {
      assert.ok(files.includes(`dist/${module}.js`) && files.includes(`dist/${module}.d.ts`), `${module} is packed`);
    }
    assert.deepEqual(files.filter((f) => f.endsWith('.ts') && !f.endsWith('.d.ts')), []);
    const api = await import(path.join(scratch, 'node_modules', '@vornex', 'api', 'dist', 'index.js'));
    assert.deepEqual(api.names, names);
    assert.equal(api.isVornex(), false);
    await assert.rejects(api.invoke('plugin:app|name'), { message: api.NOT_IN_SHELL });
  });

  test('a consumer of the installed tarball compiles under --strict', () => {
    assert.deepEqual(compile(scratch, 'ok.ts'), []);
  });

  test('the mistakes of the other consumer are each a compile error', () => {
    const lines = readFileSync(path.join(scratch, 'bad.ts'), 'utf8').split('\n');
    const marked = lines.flatMap((text, i) => (text.includes('// must fail') ? [i + 1] : []));
    const errors = compile(scratch, 'bad.ts');
    assert.deepEqual(errors.filter((e) => e.file !== 'bad.ts'), [], 'errors outside the consumer');
    const failing = [...new Set(errors.map((e) => e.line))].sort((a, b) => a - b);
    assert.deepEqual(failing, marked, errors.map((e) => `${e.line}: ${e.text}`).join('\n'));
  });
});

describe('another shell word', () => {
  test('a build whose names carry another word gets a package with those names and command keys', () => {
    const other = mkdtempSync(path.join(tmpdir(), 'vornex-page-api-word-'));
    try {
      const word = names.shell_word;
      const swapped = JSON.parse(
        JSON.stringify(names)
          .replaceAll(word.toUpperCase(), 'ACME')
          .replaceAll(names.shell_word_capitalised, 'Acme')
          .replaceAll(word, 'acme'),
      );
      writeFileSync(path.join(other, 'names.json'), JSON.stringify(swapped));
      execFileSync(process.execPath, [path.join(source, 'build.mjs'), '--names', path.join(other, 'names.json'), '--out', path.join(other, 'pkg')], {
        stdio: 'inherit',
      });
      const generated = readFileSync(path.join(other, 'pkg', 'dist', 'names.js'), 'utf8');
      assert.match(generated, /__ACME_INTERNALS__/);
      assert.doesNotMatch(generated, new RegExp(word, 'i'));
      // No role name of the default word is left anywhere in the package. The bare word also
      // spells the application's own name in documentation comments, and the presence flag's
      // default spelling is the name of the package's own `isVornex()`.
      const kept = ['shell_word', 'shell_word_capitalised', 'asset_scheme', 'shell_presence_flag'];
      const roleNames = Object.entries(names)
        .filter(([role]) => !kept.includes(role))
        .map(([, value]) => value);
      for (const file of readdirSync(path.join(other, 'pkg', 'dist'))) {
        const text = readFileSync(path.join(other, 'pkg', 'dist', file), 'utf8');
        for (const value of roleNames) assert.ok(!text.includes(value), `${file} holds ${value}`);
      }
      const consumer = path.join(other, 'consumer');
      cpSync(path.join(other, 'pkg'), path.join(consumer, 'node_modules', '@vornex', 'api'), { recursive: true });
      writeFileSync(
        path.join(consumer, 'word.ts'),
        [
          "import { invoke, BuiltinEvent, listen } from '@vornex/api';",
          "export const version: Promise<string> = invoke('plugin:app|acme_version');",
          "export const resize: 'acme://resize' = BuiltinEvent.RESIZE;",
          "void listen('acme://move', (e) => e.payload.x);",
          '// @ts-expect-error a misspelt built-in event under this build\'s prefix',
          "void listen('acme://mvoe', () => {});",
          `// @ts-expect-error the default word's shell-version key is not granted in this build`,
          `void invoke('plugin:app|${names.shell_version_word}');`,
        ].join('\n'),
      );
      assert.deepEqual(compile(consumer, 'word.ts'), []);
    } finally {
      rmSync(other, { recursive: true, force: true });
    }
  });
});
