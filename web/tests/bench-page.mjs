// The benchmark page (build-web-bench/, from make web-bench): its program
// and one run of it, shared by web/bench.mjs and the test that keeps the
// page working.
import { readFileSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const benchDir = join(root, 'build-web-bench');

export function benchBuilt() {
  return existsSync(join(benchDir, 'web_bench.wasm'));
}

// The bytes of bench/bubble_sort.h, which the native benchmark runs.
export function bubbleSort() {
  const text = readFileSync(join(root, 'bench', 'bubble_sort.h'), 'utf8');
  const body = text.slice(text.indexOf('{'), text.indexOf('};'));
  return [...body.matchAll(/0x([0-9A-Fa-f]{2})\b/g)].map((m) => parseInt(m[1], 16));
}

// Runs program ({ bytes, start, demonstration }) on a page of its own,
// with during(page) once it is loaded; resolves to the page's result
// (instructions, ms, registers, sorted, yields, longestSliceMs, runningMs, yieldedMs,
// keyToStopMs).
export async function runBench(browser, url, program, { timeout = 300000, during = null } = {}) {
  const page = await browser.context.newPage();
  try {
    await page.addInitScript((p) => { window.benchProgram = p; }, program);
    await page.goto(url + 'bench.html');
    if (during) await during(page);
    await page.waitForFunction(() => window.benchResult, null, { timeout, polling: 200 });
    return await page.evaluate(() => window.benchResult);
  } finally {
    await page.close();
  }
}
