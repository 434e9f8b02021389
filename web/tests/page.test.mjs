// The browser build in the installed Chromium, read from the page's cells:
// the start screen, a program typed in the editor, the simulator, saving
// into the browser's storage and opening the file after a reload, the
// demonstrations, an uploaded file, the end of the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, Screen, siteBuilt } from './harness.mjs';

const TIMEOUT = 60000;  // a page that stops answering fails instead of hanging
const YELLOW = 'rgb(255, 255, 85)', BLACK = 'rgb(0, 0, 0)', BLUE = 'rgb(0, 0, 170)';

let server, browser, page, screen;
let savedBytes;  // the saved program as downloaded
const errors = [];

before(async () => {
  assert.ok(siteBuilt(), 'build-web/ is missing: run make web');
  server = await serve();
  browser = await launch();
  page = await browser.context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(recordTones);
  await page.goto(server.url);
  screen = new Screen(page);
});

after(async () => {
  await browser?.close();
  await server?.close();
  assert.deepEqual(errors, [], 'errors on the page');
});

// Every oscillator the page starts: its frequencies and when it ran.
function recordTones() {
  const tones = (window.recordedTones = []);
  const create = AudioContext.prototype.createOscillator;
  const value = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
  AudioContext.prototype.createOscillator = function () {
    const osc = create.call(this);
    const tone = { hz: [], started: 0, stopped: 0 };
    tones.push(tone);
    const start = osc.start, stop = osc.stop;
    osc.start = function (...a) { tone.started = performance.now(); return start.apply(this, a); };
    osc.stop = function (...a) { tone.stopped = performance.now(); return stop.apply(this, a); };
    Object.defineProperty(osc.frequency, 'value', {
      get() { return value.get.call(this); },
      set(v) { tone.hz.push(v); value.set.call(this, v); },
    });
    return osc;
  };
}

// The cursor as drawn: its cell and the share of the cell's height it fills.
const cursor = () => page.evaluate(() => window.trainerPage.cursor());

const trimmed = async (from, to) => (await screen.rows()).slice(from - 1, to).map((r) => r.trimEnd());

// A fresh page and a new program at 0800; the cursor in line 0's mnemonic field.
async function freshProgram() {
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.newProgram();
}

test('start screen: header and key line in yellow on black', { timeout: TIMEOUT }, async () => {
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  assert.equal((await screen.row(1)).trimEnd(),
    '  метка  адpес   код     мнемокод/комментаpий     F8 выполнить');
  assert.equal((await screen.row(25)).trimEnd(),
    'F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы F4-задания');
  for (const [x, y] of [[3, 1], [1, 25], [30, 25]]) {
    const cell = await screen.cell(x, y);
    assert.deepEqual([cell.fg, cell.bg], [YELLOW, BLACK], `cell ${x},${y}`);
  }
});

const listing = [
  'start    0800    3e      MVI A  пять',
  '         0801    05        DATA',
  '         0802    06      MVI B',
  '         0803    07        DATA',
  '         0804    76      HLT',
];

test('a refused key at the start screen beeps at 1000 Hz for 50 ms through Web Audio', { timeout: TIMEOUT }, async () => {
  await screen.press('x');
  await page.waitForFunction(() => window.recordedTones.some((t) => t.stopped));
  const [tone] = await page.evaluate(() => window.recordedTones);
  assert.deepEqual(tone.hz, [1000]);
  const ms = tone.stopped - tone.started;
  assert.ok(ms >= 45 && ms < 1000, `the tone lasted ${ms} ms`);
  assert.equal((await screen.row(25)).trimEnd(),
    'F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы F4-задания');
});

test('editor: a program with operands, a Cyrillic comment and a label', { timeout: TIMEOUT }, async () => {
  await screen.newProgram();
  await screen.type('mvi a  пять');
  await screen.press('Enter');
  await screen.waitFor('DATA');
  await screen.type('05mvi b');
  await screen.press('Enter');
  await screen.waitFor('0803');
  await screen.type('07hlt');
  await screen.press('Enter');
  await screen.waitFor('0805');
  await screen.press('ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowLeft', 'ArrowLeft');
  await screen.type('start');
  await screen.press('Enter');
  await screen.waitFor('start', { row: 2 });
  assert.deepEqual(await trimmed(2, 6), listing);
  const cell = await screen.cell(10, 2);
  assert.deepEqual([cell.ch, cell.fg, cell.bg], ['0', YELLOW, BLUE]);
  // The editor's cursor: an underline, two lines of sixteen.
  const shape = await cursor();
  assert.ok(shape && shape.fill > 0.1 && shape.fill < 0.2, JSON.stringify(shape));
});

test('simulator: the questions, F2 steps with the registers and T, F5 to HLT', { timeout: TIMEOUT }, async () => {
  await screen.startSimulator();
  assert.match(await screen.row(1), /T=0\.000000/);
  assert.match(await screen.row(25), /F2 шаг/);

  await screen.press('F2');
  await screen.waitFor('T=0.000007', { row: 1 });
  assert.match(await screen.row(4), /05 {4}0 {2}0 {2}0 {2}0 {2}0/);

  await screen.press('F5');
  await screen.waitFor('T=0.000014', { row: 1 });
  assert.match(await screen.row(6), /07 00 00 00 00 00/);
  assert.match(await screen.row(6), /0804 {4}76/);
  await screen.press('F7');
  await screen.waitFor('F8 выполнить', { row: 1 });
});

test('F6 save, a reload, F2 at the start screen opens the same listing', { timeout: TIMEOUT }, async () => {
  await screen.askFileName();
  const shape = await cursor();  // the file name dialog's block cursor
  assert.ok(shape && shape.fill > 0.95, JSON.stringify(shape));
  await screen.type('WEB');
  await screen.press('Enter');
  await screen.waitFor('Записано пpогpамма 5 байт');
  await screen.press('Space');
  // The page lists the file once the folder is written back.
  await page.waitForFunction(() => [...document.querySelectorAll('#files option')].some((o) => o.value === 'ZJWEB'));
  // The saved file downloads whole: header, five lines, a comment, a label.
  await page.selectOption('#files', 'ZJWEB');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'ZJWEB');
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  const bytes = (savedBytes = Buffer.concat(chunks));
  assert.equal(bytes.length, 18 + 5 * 8 + 2 * 26 + 2 * 9);
  assert.equal(bytes.subarray(0, 18).toString('latin1'), '4\0\0\0\0\0' + '1\0\0\0\0\0'.repeat(2));

  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.press('F2');
  await screen.waitFor('WEB', { row: 2 });
  await screen.press('Enter');
  await screen.waitFor('HLT');
  assert.deepEqual(await trimmed(2, 6), listing);
});

test('the end of the program, then the start screen again and F3 lists the demonstrations', { timeout: TIMEOUT }, async () => {
  await screen.press('F7');
  await screen.waitFor('Работа закончена');
  await screen.press('Space');
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.press('F3');
  await screen.waitFor('CHETN', { row: 2 });
  assert.match(await screen.row(3), /DESJAT/);
  // The one chosen shows its remarks, packed beside it, before the simulator.
  await screen.press('ArrowDown');
  await screen.press('Enter');
  await screen.waitFor('Демонстpационная пpогpамма DESJAT', { row: 3 });
  assert.match(await screen.row(6), /5978 \+ 2834 = 8812/);
  await screen.press('Escape');
});

test('F4 at the start screen: the exercises packed with the page, a check, the mark kept in the folder', { timeout: TIMEOUT }, async () => {
  await page.reload();
  await screen.waitFor('F4-задания', { row: 25 });
  await screen.press('F4');
  await screen.waitFor('01-mvi', { row: 2 });
  await screen.press('Enter');
  await screen.waitFor('Числа в регистры', { row: 3 });
  await screen.press('Enter');
  await screen.waitFor('0800', { row: 2 });
  for (const line of ['mvi a', '05', 'mvi b', '10', 'mvi c', 'ff']) {
    await screen.type(line);
    if (line.startsWith('mvi')) await screen.press('Enter');
  }
  await screen.type('hlt');
  await screen.press('Enter', 'F6', 'F5');
  await screen.waitFor('Верно', { row: 10 });
  await screen.press('Space');
  await page.waitForFunction(() => [...document.querySelectorAll('#files option')].some((o) => o.value === 'RESHENO.TXT'));
  await page.reload();
  await screen.waitFor('F4-задания', { row: 25 });
  await screen.press('F4');
  await screen.waitFor('√ 01-mvi', { row: 2 });
  await screen.press('Escape');
});

test('uploaded files: a program opens as saved, a malformed one is refused when opened', { timeout: TIMEOUT }, async () => {
  assert.ok(savedBytes, 'the save test ran first');
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  const inFolder = (name) => page.waitForFunction((n) => [...document.querySelectorAll('#files option')].some((o) => o.value === n), name);
  await page.setInputFiles('#upload', { name: 'BAD', mimeType: 'application/octet-stream', buffer: Buffer.from('not a program') });
  await inFolder('ZJBAD');
  // From the editor the way to it is the menu: F7 there would end the program.
  assert.match(await page.textContent('#status'), /ZJBAD.*F6 → F2.*F2 на начальном экране/);
  await page.setInputFiles('#upload', { name: 'ZJCOPY', mimeType: 'application/octet-stream', buffer: savedBytes });
  await inFolder('ZJCOPY');

  // The open list is sorted: BAD, COPY, WEB.
  await screen.press('F2');
  await screen.waitFor('BAD', { row: 2 });
  await screen.press('Enter');
  await screen.waitFor('Повтоpите ввод или нажмите Esc');
  await screen.press('Escape');
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.press('F2');
  await screen.waitFor('COPY', { row: 3 });
  await screen.press('ArrowDown', 'Enter');
  await screen.waitFor('HLT');
  assert.deepEqual(await trimmed(2, 6), listing);
});

test('an endless automatic run keeps the page alive, and a key stops it', { timeout: TIMEOUT }, async () => {
  await freshProgram();
  await screen.type('jmp');
  await screen.press('Enter');
  await screen.waitFor('Мл.байт:');
  await screen.type('0008');  // JMP 0800: onto itself
  await screen.waitFor('0803');
  await screen.startSimulator();
  const time = async () => (await screen.row(1)).match(/T=\s*([\d.]+)/)[1];

  await screen.press('F5');
  // The time shown keeps growing while the run goes on: the page draws.
  const seen = new Set();
  while (seen.size < 3) {
    seen.add(await time());
    await page.waitForTimeout(50);
  }
  await screen.press('x');
  await page.waitForTimeout(100);
  const stopped = await time();
  await page.waitForTimeout(300);
  assert.equal(await time(), stopped, 'the run went on after the key');
  assert.match(await screen.row(25), /F2 шаг/);

  // F4 takes the last JMP back (10 cycles); F10 shows the history, Esc leaves it.
  await screen.press('F4');
  const back = (Number(stopped) - 0.00001).toFixed(6);
  await screen.waitFor('T=' + back);
  await screen.press('F10');
  await screen.waitFor('что изменилось');
  assert.match(await screen.row(24), /0800  c3 00 08\s+JMP/);
  await screen.press('Escape');
  await screen.waitFor('F4 назад');
});

test('a printout lands in PRN.TXT in the stored folder; the page says so once it is done and offers it', { timeout: TIMEOUT }, async () => {
  await freshProgram();
  assert.equal(await page.isVisible('#printout'), false);
  await screen.type('hlt');
  await screen.press('Enter');
  await screen.waitFor('0801');
  await screen.printProgram('PRINTED');
  // Only once the last line is written: a key while printing would be a pause of its own.
  await page.waitForFunction(() => window.Module.FS.analyzePath('/files/PRN.TXT').exists &&
    new TextDecoder().decode(window.Module.FS.readFile('/files/PRN.TXT')).includes('HLT'));
  await page.waitForTimeout(200);
  assert.equal(await page.isVisible('#printout'), false, 'the notice came while printing');
  await screen.press('Space', 'Space');  // the pause after the last line, then going on ends it
  await page.waitForFunction(() => window.Module.filesSaved());
  await page.waitForSelector('#printout', { state: 'visible' });
  assert.match(await page.textContent('#printout'), /Распечатка записана в файл PRN\.TXT/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#printout-download')]);
  assert.equal(download.suggestedFilename(), 'PRN.TXT');
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  assert.match(Buffer.concat(chunks).toString('utf8'), /0800 {4}76 {3}HLT\r\n/);
  await page.reload();
  const listed = () => [...document.querySelectorAll('#files option')].some((o) => o.value === 'PRN.TXT');
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await page.waitForFunction(listed);
  const text = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/files/PRN.TXT')));
  assert.match(text, /PRINTED/);
  assert.match(text, /0800 {4}76 {3}HLT\r\n/);
});

test('a warning blinks: a write outside the RAM', { timeout: TIMEOUT }, async () => {
  await freshProgram();
  await screen.type('sta');
  await screen.press('Enter');
  await screen.waitFor('Мл.байт:');
  await screen.type('0010');  // STA 1000, outside the RAM 2000-20FF
  await screen.waitFor('0803');
  await screen.startSimulator();
  await screen.press('F2');
  const text = 'Адpес 1000 за гpаницей ОЗУ';
  const rows = await screen.waitFor(text);
  const y = rows.findIndex((r) => r.includes(text)) + 1;
  const x = rows[y - 1].indexOf(text) + 1;
  const seen = new Set();
  for (let k = 0; k < 14 && seen.size < 2; k++) {
    const cell = await screen.cell(x, y);
    assert.deepEqual([cell.ch, cell.bg], ['А', BLACK]);
    seen.add(cell.fg);
    await page.waitForTimeout(70);
  }
  assert.deepEqual([...seen].sort(), ['rgb(255, 255, 255)', 'rgba(0, 0, 0, 0)']);
});

test('text without a key event of its own (an input method, a paste) arrives once, as typed keys do', { timeout: TIMEOUT }, async () => {
  await freshProgram();
  await page.keyboard.type('нет');         // no key in the US layout: text input alone
  await screen.type('да');                 // keys carrying Cyrillic, as a Russian layout sends them
  await page.keyboard.insertText('жз');    // several characters at once
  await screen.press('Control+KeyZ', 'Control+Shift+KeyZ', 'Control+KeyY');  // no undo brings them back
  await page.focus('#files');              // a control has the focus, then a click on the screen
  await page.click('#frame');
  await page.keyboard.type('ы');
  // Characters that code page 866 draws at control bytes are no Esc, Enter,
  // Backspace or Tab.
  await screen.type('←♪◘○⌂');
  await page.keyboard.insertText('←♪');
  await page.keyboard.type('ъ');
  await screen.waitFor('нетдажзыъ', { row: 2 });
  await page.waitForTimeout(200);
  assert.equal((await screen.row(2)).trimEnd(), '         0800            нетдажзыъ');
});

test('the cursor on a blinking cell keeps the cell\'s colour, whichever half it is placed in', { timeout: TIMEOUT }, async () => {
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  const colours = await page.evaluate(async () => {
    const cells = new Uint16Array(80 * 25).fill(0x0720);
    cells[0] = 0x8f41;  // a blinking white A
    const seen = [];
    for (let i = 0; i < 6; i++) {
      Module.page.present(cells, 2, 1, 1);
      Module.page.present(cells, 1, 1, 1);
      seen.push(window.trainerPage.cursor().color);
      await new Promise((r) => setTimeout(r, 140));
    }
    return [...new Set(seen)];
  });
  assert.deepEqual(colours, ['rgb(255, 255, 255)']);
});

test('text from the text field alone (no keydown since the page loaded) starts the speaker', { timeout: TIMEOUT }, async () => {
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await page.keyboard.insertText('x');  // refused at the start screen: a beep
  await page.waitForFunction(() => window.recordedTones.some((t) => t.stopped));
  assert.deepEqual((await page.evaluate(() => window.recordedTones))[0].hz, [1000]);
});

test('a file is deleted from the folder after a question, and stays deleted after a reload', { timeout: TIMEOUT }, async () => {
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  const names = () => page.evaluate(() => [...document.querySelectorAll('#files option')].map((o) => o.value));
  await page.setInputFiles('#upload', { name: 'JUNK', mimeType: 'application/octet-stream', buffer: Buffer.from('junk') });
  await page.waitForFunction(() => [...document.querySelectorAll('#files option')].some((o) => o.value === 'ZJJUNK'));
  await page.selectOption('#files', 'ZJJUNK');
  const questions = [];
  page.once('dialog', (d) => { questions.push(d.message()); d.dismiss(); });
  await page.click('#delete');
  assert.ok((await names()).includes('ZJJUNK'), 'deleted though the question was answered no');
  page.once('dialog', (d) => { questions.push(d.message()); d.accept(); });
  await page.click('#delete');
  assert.match(questions[1], /Удалить файл ZJJUNK/);
  assert.ok(!(await names()).includes('ZJJUNK'));
  assert.match(await page.textContent('#status'), /ZJJUNK удалён/);
  await page.waitForFunction(() => window.Module.filesSaved());
  await page.reload();
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await page.waitForFunction(() => document.querySelectorAll('#files option').length > 0);
  assert.ok(!(await names()).includes('ZJJUNK'));
  // The open list has it no more either.
  await screen.press('F2');
  const rows = await screen.waitFor('COPY');
  assert.ok(!rows.some((r) => r.includes('JUNK')), rows.join('\n'));
  await screen.press('Escape');
});
