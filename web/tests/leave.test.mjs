// Nothing typed is lost by leaving the page or by a key meant for the
// program reaching the browser: the leave-page question while a program
// has changes no save has met, and the keys back on the screen after the
// file controls under it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Screen, withBrowser } from './harness.mjs';

const TIMEOUT = 60000;

function withPage(body) {
  return withBrowser(async (browser, server) => {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    const screen = new Screen(page);
    await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
    await body(page, screen, browser, server);
  });
}

// Closes the page as the user does; true when the browser asked first
// (the question is answered with "stay", and the page is closed after).
async function askedOnLeave(page) {
  const answer = new Promise((resolve) => {
    page.once('dialog', async (d) => {
      await d.dismiss();
      resolve(d.type() === 'beforeunload');
    });
    page.once('close', () => resolve(false));
  });
  await page.close({ runBeforeUnload: true });
  const asked = await answer;
  if (!page.isClosed()) await page.close();
  return asked;
}

test('leaving the page asks while the program has unsaved changes, and not once it is saved', { timeout: TIMEOUT }, async () => {
  await withPage(async (page, screen, browser, server) => {
    await screen.oneLineProgram('hlt');
    assert.equal(await askedOnLeave(page), true, 'no question with an unsaved program');

    const again = await browser.context.newPage();
    await again.goto(server.url);
    const s = new Screen(again);
    await s.waitFor('F1-пpогpаммиpование', { row: 25 });
    await s.oneLineProgram('hlt');
    await s.saveAs('KEPT');
    await again.waitForFunction(() => window.Module.filesSaved());
    assert.equal(await askedOnLeave(again), false, 'a question after the save');
  });
});

test('function keys reach the program with the focus on a file control, and the focus comes back', { timeout: TIMEOUT }, async () => {
  await withPage(async (page, screen) => {
    await page.evaluate(() => { window.notReloaded = true; });
    const focused = () => page.evaluate(() => document.activeElement.id);

    await page.focus('#copy');
    assert.equal(await focused(), 'copy');
    await screen.press('F1');  // the program's, not the browser's help
    await screen.waitFor('Введите', { row: 2 });
    assert.equal(await focused(), 'text-in');
    await screen.type('0800');
    await screen.press('Enter');
    await screen.type('hlt');
    await screen.press('Enter');
    await screen.waitFor('0801');

    // A file dialog closed without a file.
    await page.focus('#upload');
    assert.equal(await focused(), 'upload');
    await page.dispatchEvent('#upload', 'cancel');
    assert.equal(await focused(), 'text-in');

    await page.focus('#keybar-on');
    assert.equal(await focused(), 'keybar-on');
    await screen.press('F5');  // the printout, not a reload
    await screen.waitFor('Печать всей пpогpаммы');
    assert.equal(await page.evaluate(() => window.notReloaded), true);
    assert.equal(await focused(), 'text-in');
  });
});
