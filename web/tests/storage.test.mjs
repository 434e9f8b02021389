// A browser without usable storage (as in some private windows): the page
// says so, and the program runs and saves into a folder that lasts as long
// as the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Screen, withBrowser } from './harness.mjs';

const TIMEOUT = 60000;  // a page that stops answering fails instead of hanging
const blockers = {
  'no IndexedDB at all': () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
  'IndexedDB refusing to open': () => {
    const refuse = () => { throw new DOMException('refused', 'InvalidStateError'); };
    Object.defineProperty(IDBFactory.prototype, 'open', { value: refuse });
  },
  // Firefox's private windows: the open request fails later.
  'IndexedDB failing its open request': () => {
    const fail = () => {
      const req = { error: new DOMException('refused', 'InvalidStateError') };
      setTimeout(() => req.onerror?.({ target: req, preventDefault() {} }), 0);
      return req;
    };
    Object.defineProperty(IDBFactory.prototype, 'open', { value: fail });
  },
};

for (const [name, block] of Object.entries(blockers)) {
  test(`storage unavailable (${name}): a message, and the program still runs`, { timeout: TIMEOUT }, async () => {
    await withBrowser(async (browser, server) => {
      const page = await browser.context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.addInitScript(block);
      await page.goto(server.url);
      const screen = new Screen(page);
      await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
      assert.match(await page.textContent('#status'), /не сохраняет файлы/);

      await saveProgram(screen, 'MEM');
      await listed(page, 'ZJMEM');
      assert.deepEqual(errors, []);
    });
  });
}

// Saves a one-line program under name through the editor's menu.
async function saveProgram(screen, name) {
  await screen.oneLineProgram('hlt');
  await screen.saveAs(name);
}

const listed = (page, name) => page.waitForFunction(
  (n) => [...document.querySelectorAll('#files option')].some((o) => o.value === n), name);

// Two tabs loaded before either writes: each sees what the other stored
// when it saves or prints, not the folder it loaded.
async function twoTabs(browser, server) {
  const tabs = [await browser.context.newPage(), await browser.context.newPage()];
  for (const page of tabs) {
    await page.goto(server.url);
    await new Screen(page).waitFor('F1-пpогpаммиpование', { row: 25 });
  }
  return tabs;
}

test('two tabs saving into the same storage keep each other\'s files', { timeout: TIMEOUT }, async () => {
  await withBrowser(async (browser, server) => {
    const [first, second] = await twoTabs(browser, server);
    await first.bringToFront();
    await saveProgram(new Screen(first), 'ONE');
    await listed(first, 'ZJONE');
    await second.bringToFront();
    await saveProgram(new Screen(second), 'TWO');
    await listed(second, 'ZJTWO');
    await first.reload();
    await new Screen(first).waitFor('F1-пpогpаммиpование', { row: 25 });
    await listed(first, 'ZJONE');
    await listed(first, 'ZJTWO');
  });
});

const stored = (page) => page.waitForFunction(() => window.Module.filesSaved());
const fileText = (page, path) => page.evaluate((p) => new TextDecoder().decode(window.Module.FS.readFile(p)), path);

test('a second tab saving under a name the first tab has just saved asks before overwriting', { timeout: TIMEOUT }, async () => {
  await withBrowser(async (browser, server) => {
    const [first, second] = await twoTabs(browser, server);
    await first.bringToFront();
    await saveProgram(new Screen(first), 'A1');
    await stored(first);
    const saved = await first.evaluate(() => Array.from(window.Module.FS.readFile('/files/ZJA1')));

    await second.bringToFront();
    const screen = new Screen(second);
    await screen.oneLineProgram('nop');
    await screen.askFileName();
    await screen.type('A1');
    await screen.press('Enter');
    await screen.waitFor('Пеpеписать?');
    await screen.press('ArrowRight', 'Enter');  // Нет
    await first.reload();
    await new Screen(first).waitFor('F1-пpогpаммиpование', { row: 25 });
    assert.deepEqual(await first.evaluate(() => Array.from(window.Module.FS.readFile('/files/ZJA1'))), saved);
  });
});

// A printout of a one-line program titled title, to its end.
async function printOut(page, title) {
  const screen = new Screen(page);
  await screen.oneLineProgram('hlt');
  await screen.printProgram(title);
  // A key while printing would be a pause of its own.
  await page.waitForFunction((t) => {
    const text = new TextDecoder().decode(window.Module.FS.readFile('/files/PRN.TXT'));
    return text.lastIndexOf('HLT') > text.indexOf(t);
  }, title);
  await screen.press('Space', 'Space');
  await stored(page);
}

test('printouts from two tabs both stay in PRN.TXT', { timeout: TIMEOUT }, async () => {
  await withBrowser(async (browser, server) => {
    const [first, second] = await twoTabs(browser, server);
    await first.bringToFront();
    await printOut(first, 'FIRSTTAB');
    await second.bringToFront();
    await printOut(second, 'SECONDTAB');
    await first.reload();
    await new Screen(first).waitFor('F1-пpогpаммиpование', { row: 25 });
    const text = await fileText(first, '/files/PRN.TXT');
    assert.match(text, /FIRSTTAB[^]*SECONDTAB/);
  });
});
