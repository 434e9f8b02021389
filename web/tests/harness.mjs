// Shared by the browser tests and the benchmark: a static server for
// build-web/, the installed Chromium driven by playwright-core, and reading
// the page's cells.
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, dirname, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const siteDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build-web');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.data': 'application/octet-stream',
};

// Serves dir on 127.0.0.1 at a free port; resolves to { url, close }.
export function serve(dir = siteDir) {
  const server = createServer(async (req, res) => {
    const path = normalize(join(dir, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    const file = path.endsWith(sep) ? join(path, 'index.html') : path;
    if (!file.startsWith(dir + sep)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Content-Length': body.length,
      }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// The Chromium of the system: $CHROMIUM, else the first on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not there */ }
  }
  throw new Error('no Chromium found: install the chromium package or set CHROMIUM');
}

// A headless Chromium with a fresh profile; resolves to { context, close }.
export async function launch() {
  const profile = await mkdtemp(join(tmpdir(), 't8080-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args, viewport: { width: 1000, height: 700 },
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// The screen as the page shows it: rows of text and the colours of cells.
export class Screen {
  constructor(page) { this.page = page; }

  rows() {
    return this.page.evaluate(() => Array.from(document.querySelectorAll('#screen > div'), (row) => row.textContent));
  }
  async row(n) { return (await this.rows())[n - 1]; }

  // Text and colours of the cell at column x, row y (1-based) as last drawn;
  // a blinking cell's text in its off half has no colour.
  cell(x, y) {
    return this.page.evaluate(([x, y]) => window.trainerPage.cellAt(x, y), [x, y]);
  }

  // Waits until text is on the screen (or on row n); fails with the screen.
  async waitFor(text, { row = 0, timeout = 10000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const rows = await this.rows();
      const hay = row ? [rows[row - 1]] : rows;
      if (hay.some((r) => r.includes(text))) return rows;
      if (Date.now() > until) {
        throw new Error(`timed out waiting for "${text}"${row ? ` on row ${row}` : ''}\n${rows.join('\n')}`);
      }
      await new Promise((r) => setTimeout(r, 30));
    }
  }

  async press(...keys) {
    for (const k of keys) await this.page.keyboard.press(k);
  }
  // Text one key at a time, each sent as the key that types it; a letter
  // outside the US layout as a key event carrying it, as another layout
  // sends it.
  async type(text) {
    for (const ch of text) {
      if (ch.codePointAt(0) < 0x80) {
        await this.page.keyboard.press(ch === ' ' ? 'Space' : ch);
        continue;
      }
      this.cdp ??= await this.page.context().newCDPSession(this.page);
      await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
      await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
    }
  }

  // From the start screen, F1: a new program at address, the cursor in line
  // 0's mnemonic field.
  async newProgram(address = '0800') {
    await this.press('F1');
    await this.waitFor('Введите', { row: 2 });
    await this.type(address);
    await this.press('Enter');
    await this.waitFor(address, { row: 2 });
  }
  // A new program at 0800 of one line of one byte.
  async oneLineProgram(line) {
    await this.newProgram();
    await this.type(line);
    await this.press('Enter');
    await this.waitFor('0801');
  }
  // From the editor, F6 -> F1: the question for the file's name.
  async askFileName() {
    await this.press('F6');
    await this.waitFor('Меню редактора');
    await this.press('F1');
    await this.waitFor('Введите имя файла');
  }
  // Saves the program under name, back in the editor.
  async saveAs(name) {
    await this.askFileName();
    await this.type(name);
    await this.press('Enter');
    await this.waitFor('Записано');
    await this.press('Space');
  }
  // F8 from the editor: the key page, the start address and the RAM range
  // asked for, the panels drawn.
  async startSimulator(start = '0800', from = '2000', to = '20ff') {
    await this.press('F8', 'Space');
    await this.waitFor('начальный адpес');
    await this.type(start);
    await this.waitFor('начальный адpес ОЗУ');
    await this.type(from);
    await this.waitFor('конечный адpес ОЗУ');
    await this.type(to);
    await this.waitFor('Pегистp пpизнаков');
  }
  // From the editor, F5: the whole program printed, 60 lines a sheet, under
  // title and author; back at the pause after the first sheet's lines.
  async printProgram(title, author = 'Ivanov') {
    await this.press('F5');
    await this.waitFor('Печать всей пpогpаммы');
    await this.press('Enter');
    await this.waitFor('Введите число стpок на лист');
    await this.type('60');
    await this.press('Enter');
    await this.waitFor('Введите имя пpогpаммы');
    await this.type(title);
    await this.press('Enter');
    await this.waitFor('Введите фамилию и дату');
    await this.type(author);
    await this.press('Enter');
    await this.waitFor('Остановка и пpодолжение');
  }
}

export function siteBuilt() {
  return existsSync(join(siteDir, 'trainer8080.wasm'));
}

// Runs body(browser, server) with the site served to a fresh Chromium,
// both closed after.
export async function withBrowser(body) {
  assert.ok(siteBuilt(), 'build-web/ is missing: run make web');
  const server = await serve();
  const browser = await launch();
  try {
    await body(browser, server);
  } finally {
    await browser.close();
    await server.close();
  }
}
