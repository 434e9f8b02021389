// Which of the program's screens is showing, told by its key line, and the
// page's legend of the keys for it. Loaded by the page as a plain script
// and by the tests in node.
(function (root) {
  'use strict';

  // The screens by what their rows hold (the program's own spelling, Latin p
  // included); the first that matches.
  var SCREENS = [
    { name: 'start', row: 25, starts: 'F1-пpогpаммиpование' },
    // a demonstration's remarks, over the editor, on the way to the simulator
    { name: 'simulator', row: 0, has: 'Демонстpационная пpогpамма ' },
    { name: 'editor', row: 25, starts: 'F1 команды F2 вставить' },
    { name: 'simulator', row: 25, has: 'F2 шаг' },
    { name: 'simulator', row: 0, has: 'КЛАВИШИ СИМУЛЯТОРА' },  // its page of keys on the way in
    { name: 'ended', row: 12, has: 'Работа закончена' },
  ];

  // rows: the 25 rows as text. null while a screen shows that is none of
  // them (a dialog over the key line, the simulator's questions).
  function whichScreen(rows) {
    for (var i = 0; i < SCREENS.length; i++) {
      var s = SCREENS[i];
      var hay = s.row ? [rows[s.row - 1] || ''] : rows;  // row 0: any row
      for (var j = 0; j < hay.length; j++) {
        if (s.starts ? hay[j].indexOf(s.starts) === 0 : hay[j].indexOf(s.has) >= 0) return s.name;
      }
    }
    return null;
  }

  var LEGENDS = {
    start: {
      title: 'Начальный экран',
      keys: [
        ['F1', 'новая программа: сначала начальный адрес, например 0800'],
        ['F2', 'открыть сохранённую программу'],
        ['F3', 'демонстрационная программа: сразу в симуляторе'],
        ['F4', 'задания с автоматической проверкой'],
        ['F7', 'конец работы'],
      ],
      help: 'Справка по командам 8080 — клавиша F1 в редакторе и в симуляторе.',
    },
    editor: {
      title: 'Редактор',
      keys: [
        ['Набор', 'мнемокод (MVI A), Enter — код появится сам; ← — поле кода (3E), ещё ← — поле метки'],
        ['↑ ↓ PgUp PgDn', 'по листингу'],
        ['F1', 'справка по командам 8080'],
        ['F2 / F3', 'вставить / удалить команду'],
        ['F4', 'ассемблер: адреса переходов по меткам'],
        ['F5', 'печать листинга в файл PRN.TXT'],
        ['F6', 'меню: записать, открыть, поиск; условие задания (F4) и его проверка (F5)'],
        ['F7', 'выход'],
        ['F8', 'выполнить в симуляторе'],
        ['Alt+N / Alt+K', 'начало / конец блока; Alt+C копировать, Alt+P перенести, Alt+W / Alt+R записать / прочитать блок'],
      ],
      help: 'F1 — справка; в меню F6 есть страницы о клавишах редактора и о блоках.',
    },
    simulator: {
      title: 'Симулятор',
      keys: [
        ['F2', 'шаг: одна команда'],
        ['F4', 'шаг назад: отменить последнюю команду, и ещё, и ещё'],
        ['F5', 'автоматический прогон; любая клавиша останавливает'],
        ['F3', 'прерывание'],
        ['F6', 'меню: остановы, порты, окно ОЗУ, время T, регистры'],
        ['F9', 'обычный или ускоренный показ'],
        ['PgUp PgDn', 'листать программу'],
        ['F10', 'история последних команд и что они изменили; Esc — назад'],
        ['F8', 'повтор с начального адреса (ОЗУ и регистры остаются)'],
        ['F1', 'справка по командам 8080'],
        ['F7', 'назад в редактор'],
      ],
      help: 'F1 — справка; в меню F6 есть страница о клавишах симулятора.',
    },
    ended: {
      title: 'Работа закончена',
      keys: [['Пробел', 'начать снова']],
      help: '',
    },
  };

  var api = { whichScreen: whichScreen, LEGENDS: LEGENDS };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.legend = api;
})(this);
