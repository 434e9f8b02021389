// The key mapping of the page without a browser: key events as browsers
// fire them -> the code points the backend reads, and which keys the page
// keeps from the browser. Also the names an uploaded file may get, and
// which screen the legend is for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { dosKey, keepFromBrowser, altLetter } = require('../keys.js');
const { folderName } = require('../folder.js');
const { whichScreen } = require('../legend.js');

const ev = (key, code = '', mods = {}) => ({ key, code, altKey: false, ctrlKey: false, shiftKey: false, ...mods });

test('browser key events become DOS keys', () => {
  const cases = [
    // function and cursor keys: 0 and the scan code, modifiers stripped
    [ev('F1', 'F1'), [0, 59]], [ev('F10', 'F10'), [0, 68]],
    [ev('F5', 'F5', { ctrlKey: true }), [0, 63]], [ev('F3', 'F3', { shiftKey: true }), [0, 61]],
    [ev('ArrowUp', 'ArrowUp'), [0, 72]], [ev('ArrowDown', 'ArrowDown'), [0, 80]],
    [ev('ArrowLeft', 'ArrowLeft'), [0, 75]], [ev('ArrowRight', 'ArrowRight'), [0, 77]],
    [ev('PageUp', 'PageUp'), [0, 73]], [ev('PageDown', 'PageDown'), [0, 81]],
    [ev('Home', 'Home'), [0, 71]], [ev('End', 'End'), [0, 79]],
    [ev('Insert', 'Insert'), [0, 82]], [ev('Delete', 'Delete'), [0, 83]],
    // control keys
    [ev('Enter', 'NumpadEnter'), [13]], [ev('Escape', 'Escape'), [27]],
    [ev('Backspace', 'Backspace'), [8]], [ev('Tab', 'Tab'), [9]],
    // Alt+letter by the key's position, whatever the layout puts there
    [ev('n', 'KeyN', { altKey: true }), [0, 49]], [ev('т', 'KeyN', { altKey: true }), [0, 49]],
    [ev('W', 'KeyW', { altKey: true, shiftKey: true }), [0, 17]], [ev('ц', 'KeyW', { altKey: true }), [0, 17]],
    [ev('q', 'KeyQ', { altKey: true }), [0, 16]], [ev('m', 'KeyM', { altKey: true }), [0, 50]],
    // text as its characters, Cyrillic included (the backend makes code page 866 of them)
    [ev('a', 'KeyA'), [0x61]], [ev('A', 'KeyA', { shiftKey: true }), [0x41]], [ev(' ', 'Space'), [0x20]],
    [ev('д', 'KeyL'), [0x434]], [ev('Ё', 'Backquote', { shiftKey: true }), [0x401]], [ev('№', 'Digit3'), [0x2116]],
    [ev('😀', ''), [0x1f600]],  // the backend drops what code page 866 lacks
    // AltGr (Ctrl+Alt on some systems) types its character
    [{ ...ev('@', 'KeyQ', { altKey: true, ctrlKey: true }), getModifierState: (m) => m === 'AltGraph' }, [0x40]],
    // dropped: modifiers alone, dead keys, composition, Ctrl shortcuts, Alt with a non-letter
    [ev('Shift', 'ShiftLeft'), null], [ev('Alt', 'AltLeft', { altKey: true }), null],
    [ev('Dead', 'Quote'), null], [ev('Unidentified', ''), null], [ev('F11', 'F11'), null],
    [{ ...ev('a', 'KeyA'), isComposing: true }, null],
    [ev('w', 'KeyW', { ctrlKey: true }), null], [ev('1', 'Digit1', { altKey: true }), null],
  ];
  for (const [event, expected] of cases) {
    assert.deepEqual(dosKey(event), expected, `${event.key} ${event.code} ${JSON.stringify(event)}`);
  }
});

test('the page keeps the browser from the keys it passes on, and from Alt', () => {
  for (const event of [ev('F1', 'F1'), ev('F3', 'F3'), ev('F5', 'F5'), ev('F6', 'F6'), ev('F7', 'F7'),
    ev('Alt', 'AltLeft', { altKey: true }), ev('ArrowLeft', 'ArrowLeft', { altKey: true }),
    ev('1', 'Digit1', { altKey: true })]) {
    assert.equal(keepFromBrowser(event, dosKey(event)), true, event.key);
  }
  for (const event of [ev('w', 'KeyW', { ctrlKey: true }), ev('F12', 'F12'), ev('F11', 'F11')]) {
    assert.equal(keepFromBrowser(event, dosKey(event)), false, event.key);
  }
});

test('an uploaded file gets a program name inside the folder, or none', () => {
  const cases = [
    ['ZJSORT', 'ZJSORT'], ['SORT', 'ZJSORT'], ['сумма', 'ZJсумма'], ['zjx', 'ZJzjx'], ['ZJ', 'ZJZJ'],
    ['../ZJX', null], ['..', null], ['.', null], ['', null], ['a/b', null], ['a\\b', null],
    ['x\u0000', null], ['x\ny', null], ['N'.repeat(70), null],
  ];
  for (const [name, expected] of cases) assert.equal(folderName(name), expected, JSON.stringify(name));
});

test('the key bar\'s Alt with a letter of either layout is Alt with the key carrying it', () => {
  const cases = [
    ['n', [0, 49]], ['N', [0, 49]], ['т', [0, 49]], ['Т', [0, 49]], ['k', [0, 37]], ['л', [0, 37]],
    ['w', [0, 17]], ['ц', [0, 17]], ['m', [0, 50]], ['ь', [0, 50]], ['q', [0, 16]], ['й', [0, 16]],
    ['1', null], [' ', null], ['ё', null], ['ъ', null], ['', null], ['nn', null],
  ];
  for (const [ch, expected] of cases) assert.deepEqual(altLetter(ch), expected, JSON.stringify(ch));
});

test('the screen showing is told by its key line; a dialog over it tells none', () => {
  const blank = ' '.repeat(80);
  const rows = (at) => Array.from({ length: 25 }, (_, i) => at[i + 1] ?? blank);
  const cases = [
    [{ 25: 'F1-пpогpаммиpование  F2-откpыть F3-демонстpационные пpогpаммы' }, 'start'],
    [{ 25: 'F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход' }, 'editor'],
    [{ 25: 'F1 команды F2 шаг F3 пpеpывание F5 авт.Стоп-любой ключ F7 выход F8 Повтоp' }, 'simulator'],
    [{ 25: 'F1 команды F2 шаг F3 пpеpывание ОЗУ F5 авт.Стоп-любой ключ F7 выход F8 Повтоp' }, 'simulator'],
    [{ 12: '              Работа закончена. Нажмите пробел, чтобы начать снова.' }, 'ended'],
    [{ 4: '                         КЛАВИШИ СИМУЛЯТОРА' }, 'simulator'],  // its page on the way in
    [{ 2: '                        Демонстpационная пpогpамма CHETN',
      25: 'F1 команды F2 вставить F3 удалить F4 ассемблеp F5 печать F6 меню F7 выход' }, 'simulator'],  // a demonstration's remarks
    [{ 25: '  F1-пpогpаммиpование' }, null],  // a key line moved off its place is some other text
    [{ 3: 'F1 команды F2 вставить' }, null],
    [{}, null],
  ];
  for (const [at, expected] of cases) assert.equal(whichScreen(rows(at)), expected, JSON.stringify(at));
});
