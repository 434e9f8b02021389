// The page around the screen in the installed Chromium: the cells without
// seams and shown pixel for pixel at every pixel ratio, the legend of the
// screen that shows, the loading line, a failed download and the page
// opened as a file, the key bar and the on-screen keyboard at a phone's
// size, the screen's rows as text and copying them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve, chromiumPath, Screen, siteBuilt, siteDir } from './harness.mjs';

const TIMEOUT = 60000;  // a page that stops answering fails instead of hanging
const START = 'F1-пpогpаммиpование';

let server, browser;

before(async () => {
  assert.ok(siteBuilt(), 'build-web/ is missing: run make web');
  server = await serve();
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A page in a context of its own; errors on it fail the test that opened it.
async function open(options, url = server.url) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return {
    page, screen: new Screen(page), context,
    close: async () => {
      await context.close();
      assert.deepEqual(errors, [], 'errors on the page');
    },
  };
}

// From a screenshot, in device pixels: the share of pixels in the blank
// listing (columns 2-79, rows 3-23) that are not its blue, and how many of
// the key line's pixel values (row 25) differ from the canvas's own (the
// text resampled on its way to the screen).
async function measure(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const shot = document.createElement('canvas');
    shot.width = img.width;
    shot.height = img.height;
    const g = shot.getContext('2d');
    g.drawImage(img, 0, 0);
    const dpr = devicePixelRatio, cells = document.getElementById('cells');
    const box = cells.getBoundingClientRect();
    const cw = Math.floor(cells.width / 80), ch = Math.floor(cells.height / 25);  // and a margin
    const x = Math.round(box.left * dpr), y = Math.round(box.top * dpr);
    const blank = g.getImageData(x + cw, y + 2 * ch, 78 * cw, 21 * ch).data;
    let off = 0, first = null;
    for (let i = 0; i < blank.length; i += 4) {
      if (blank[i] !== 0 || blank[i + 1] !== 0 || blank[i + 2] !== 170) {
        off++;
        first ??= [(i / 4) % (78 * cw), Math.floor(i / 4 / (78 * cw)), blank[i], blank[i + 1], blank[i + 2]].join(',');
      }
    }
    // Inside the canvas's edges, which may land on a fraction of a pixel;
    // the closest match within a pixel of where the box says it is.
    const drawn = cells.getContext('2d').getImageData(1, 24 * ch + 1, 80 * cw - 2, ch - 2).data;
    let differ = Infinity, most = 0;
    for (const [dx, dy] of [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, -1], [1, -1], [-1, 1]]) {
      const shown = g.getImageData(x + 1 + dx, y + 24 * ch + 1 + dy, 80 * cw - 2, ch - 2).data;
      let n = 0, m = 0;
      for (let i = 0; i < drawn.length; i++) {
        const d = Math.abs(shown[i] - drawn[i]);
        if (d > 2) n++;
        m = Math.max(m, d);
      }
      if (n < differ) [differ, most] = [n, m];
    }
    return { off, first, pixels: blank.length / 4, differ, most, values: drawn.length, cell: cw };
  }, png);
}

test('the blank listing has no off-colour pixel and the text is shown pixel for pixel at any pixel ratio', { timeout: 4 * TIMEOUT }, async () => {
  const seen = [], wrong = [];
  // At ratio 3 also sizes whose largest cells (38 and 29 px) make a canvas
  // of a fraction of a CSS pixel.
  const cases = [1, 1.1, 1.25, 1.5, 1.75, 2, 3].flatMap((ratio) => [[ratio, 1000, 700], [ratio, 1366, 768]])
    .concat([[3, 1280, 800], [3, 1000, 690]]);
  for (const [ratio, width, height] of cases) {
    const p = await open({ viewport: { width, height }, deviceScaleFactor: ratio });
    await p.screen.waitFor(START, { row: 25 });
    const m = await measure(p.page);
    seen.push(`${ratio} ${width}x${height}: ${m.off} of ${m.pixels} off${m.first ? ` (first at ${m.first})` : ''}, ` +
      `cell ${m.cell} px, ${m.differ} of ${m.values} key line values unlike the canvas's (by ${m.most} at most)`);
    if (m.off !== 0 || m.differ !== 0) wrong.push(seen.at(-1));
    await p.close();
  }
  assert.deepEqual(wrong, [], 'off-colour pixels or resampled text');
  console.log(seen.join('\n'));
});

test('the legend follows the screen: start screen, editor, simulator, the end', { timeout: TIMEOUT }, async () => {
  const p = await open({ viewport: { width: 1000, height: 700 } });
  const { page, screen } = p;
  const legend = () => page.textContent('#legend');
  await screen.waitFor(START, { row: 25 });
  assert.match(await page.textContent('#heading'), /Тренажёр 8080/);
  assert.match(await legend(), /Начальный экран.*F1.*новая программа.*F2.*F3.*демонстрационн/s);
  assert.match(await page.textContent('#where-files'), /PRN\.TXT.*Скачать.*Загрузить программу/s);
  // Beside or below the screen, never over it.
  const [frame, aside] = await Promise.all(['#frame', '#legend'].map((s) => page.locator(s).boundingBox()));
  assert.ok(aside.x >= frame.x + frame.width || aside.y >= frame.y + frame.height, JSON.stringify({ frame, aside }));

  await screen.newProgram();
  assert.match(await legend(), /Редактор.*F8.*выполнить в симуляторе.*Alt\+N/s);
  // The legend's help button is the program's F1.
  await page.click('#help');
  await screen.waitFor('Команды процессора 8080');
  await screen.press('Escape');
  await screen.waitFor('F1 команды F2 вставить', { row: 25 });
  await screen.type('hlt');
  await screen.press('Enter');
  await screen.startSimulator();
  await screen.waitFor('F2 шаг', { row: 25 });
  assert.match(await legend(), /Симулятор.*F2.*шаг.*F4.*шаг назад.*F5.*автоматический.*F10.*история/s);
  await screen.press('F7');
  await screen.waitFor('F1 команды F2 вставить', { row: 25 });
  await screen.press('F7');
  await screen.waitFor('Выйти без записи?');
  await screen.press('y');
  await screen.waitFor('Работа закончена');
  assert.match(await legend(), /Пробел.*начать снова/s);
  await p.close();
});

test('the loading line counts the download to the first screen, with the file controls off', { timeout: TIMEOUT }, async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  // 4 Mbit/s: the page's megabyte takes a few seconds.
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 20, downloadThroughput: 500000, uploadThroughput: 500000,
  });
  await page.goto(server.url, { waitUntil: 'commit' });
  const seen = new Set();
  const screen = new Screen(page);
  for (;;) {
    const [text, hidden, download, upload, rows] = await page.evaluate(() => [
      document.getElementById('loading').textContent, document.getElementById('loading').hidden,
      document.getElementById('download').disabled, document.getElementById('upload').disabled,
      document.getElementById('screen').textContent]);
    if (hidden) {
      assert.match(rows, /F1-пpогpаммиpование/);
      break;
    }
    assert.ok(download && upload, 'a file control is on before the folder is there');
    const percent = text.match(/Загрузка программы: \d+ из \d+ КБ \((\d+) %\)/);
    if (percent) seen.add(Number(percent[1]));
    await page.waitForTimeout(100);
  }
  assert.ok([...seen].some((n) => n > 10 && n < 90), `percentages seen: ${[...seen]}`);
  await screen.waitFor(START, { row: 25 });
  await context.close();
});

test('a part of the program that does not come says so instead of a blank page', { timeout: TIMEOUT }, async () => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  await page.route('**/trainer8080.wasm', (route) => route.fulfill({ status: 404, body: '' }));
  await page.goto(server.url);
  await page.waitForFunction(() => /не загрузилась/.test(document.getElementById('loading').textContent));
  assert.match(await page.textContent('#loading'), /trainer8080\.wasm: 404.*обновите страницу/);
  assert.equal(await page.isDisabled('#download'), true);
  await context.close();
});

test('opened as a file, the page says it must be served and how', { timeout: TIMEOUT }, async () => {
  const p = await open({}, pathToFileURL(join(siteDir, 'index.html')).href);
  const text = await p.page.textContent('#loading');
  assert.match(text, /веб-сервер/);
  assert.match(text, /make web-serve/);
  assert.equal(await p.page.isVisible('#loading'), true);
  await p.close();
});

const PHONE = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

test('at a phone\'s size: the screen as wide as the window, the key bar below it, taps as keys', { timeout: TIMEOUT }, async () => {
  const p = await open(PHONE);
  const { page, screen } = p;
  await screen.waitFor(START, { row: 25 });
  const [frame, bar] = await Promise.all(['#frame', '#keybar'].map((s) => page.locator(s).boundingBox()));
  assert.ok(frame.width > 340 && frame.width <= 360, `the screen is ${frame.width} px wide`);
  assert.ok(bar && bar.y >= frame.y + frame.height, 'the key bar is below the screen');
  const legend = await page.locator('#legend').boundingBox();
  assert.ok(legend.x >= 4 && legend.x + legend.width <= 356, `the legend's text runs to the window's edge: ${JSON.stringify(legend)}`);
  const tap = (key) => page.tap(`#keybar button[data-key="${key}"]`);

  await tap('F1');
  await screen.waitFor('Введите', { row: 2 });
  // A tap on the screen gives it the focus: the on-screen keyboard types.
  await page.tap('#frame');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'text-in');
  await page.keyboard.insertText('0800');
  await tap('Enter');
  await screen.waitFor('0800', { row: 2 });
  // The field keeps the focus, so a keyboard closed by hand opens again
  // only if a tap on the screen or on the keyboard key gives it anew.
  await page.evaluate(() => {
    window.focusCount = 0;
    document.getElementById('text-in').addEventListener('focus', () => window.focusCount++);
  });
  await page.tap('#frame');
  await tap('keyboard');
  assert.equal(await page.evaluate(() => window.focusCount), 2, 'the text field gained the focus on each tap');
  // The on-screen keyboard's Backspace: no key event, a change it cannot
  // make in the empty field.
  await page.keyboard.insertText('mvi x');
  await page.evaluate(() => document.getElementById('text-in').dispatchEvent(
    new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true, bubbles: true })));
  await page.keyboard.insertText('a');
  await tap('Enter');
  await screen.waitFor('DATA', { row: 3 });
  await page.keyboard.insertText('05');
  await screen.waitFor('0802', { row: 4 });
  assert.match(await screen.row(2), /0800 {4}3e {6}MVI A/);
  // Alt, then a letter from the on-screen keyboard (either layout): Alt+N
  // on line 0, Alt+K (the Russian л) on line 1 copy the two lines as a
  // block, and Alt+C on the new line pastes them.
  await tap('ArrowUp');
  await tap('ArrowUp');
  await tap('Alt');
  assert.equal(await page.getAttribute('#keybar button[data-key="Alt"]', 'aria-pressed'), 'true');
  await page.keyboard.insertText('n');
  assert.equal(await page.getAttribute('#keybar button[data-key="Alt"]', 'aria-pressed'), 'false');
  await tap('ArrowDown');
  await tap('Alt');
  await page.keyboard.insertText('л');
  await tap('ArrowDown');
  await tap('Alt');
  await page.keyboard.insertText('c');
  await screen.waitFor('MVI A', { row: 4 });
  assert.match(await screen.row(5), /0803 {4}05/);
  await tap('F6');
  await screen.waitFor('Меню редактора');
  await tap('Escape');
  await screen.waitFor('F1 команды F2 вставить', { row: 25 });
  // The end screen asks for Space, which the on-screen keyboard may lack.
  await tap('F7');
  await screen.waitFor('Выйти без записи?');
  await page.keyboard.insertText('y');
  await screen.waitFor('Нажмите пробел');
  await tap(' ');
  await screen.waitFor(START, { row: 25 });
  await p.close();
});

test('the key bar can be switched on and off by hand, and the choice is kept', { timeout: TIMEOUT }, async () => {
  const p = await open({ viewport: { width: 1000, height: 700 } });
  const { page, screen } = p;
  await screen.waitFor(START, { row: 25 });
  assert.equal(await page.isVisible('#keybar'), false);
  await page.check('#keybar-on');
  assert.equal(await page.isVisible('#keybar'), true);
  await page.click('#keybar button[data-key="F3"]');
  await screen.waitFor('CHETN', { row: 2 });  // the first demonstration
  await page.reload();
  await screen.waitFor(START, { row: 25 });
  assert.equal(await page.isVisible('#keybar'), true);
  await page.uncheck('#keybar-on');
  assert.equal(await page.isVisible('#keybar'), false);
  await p.close();
});

test('the rows read as rows of text, and the copy control copies them', { timeout: TIMEOUT }, async () => {
  const p = await open({ viewport: { width: 1000, height: 700 } });
  const { page, screen, context } = p;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  await screen.waitFor(START, { row: 25 });
  // Each row is one text of the accessibility tree, blanks kept.
  const cdp = await context.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const texts = nodes.filter((n) => n.role?.value === 'StaticText').map((n) => n.name?.value.trimEnd());
  assert.ok(texts.includes('  метка  адpес   код     мнемокод/комментаpий     F8 выполнить'), texts.join('\n'));
  assert.ok(texts.includes('F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы F4-задания'));
  await page.click('#copy');
  await page.waitForFunction(() => /скопирован/.test(document.getElementById('status').textContent));
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const lines = copied.split('\n');
  assert.equal(lines.length, 26);  // 25 rows and the last line end
  assert.equal(lines[0], '  метка  адpес   код     мнемокод/комментаpий     F8 выполнить');
  assert.equal(lines[24], 'F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы F4-задания');
  // The keys go on to the program.
  await screen.press('F1');
  await screen.waitFor('Введите', { row: 2 });
  await p.close();
});
