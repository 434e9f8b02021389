// The browser build's figures (make web-bench), printed, never asserted:
// instructions per second of the accelerated automatic run in headless
// Chromium beside the native build's figure for the same run; the longest
// stretch the run kept the browser waiting; key to changed cells in the
// editor; the page's total download.
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, Screen, siteDir } from './tests/harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const benchDir = join(root, 'build-web-bench');

const browser = await launch();
try {
  // The accelerated run.
  const benchServer = await serve(benchDir);
  const benchPage = await browser.context.newPage();
  await benchPage.goto(benchServer.url + 'bench.html');
  await benchPage.waitForFunction(() => window.benchResult, null, { timeout: 120000, polling: 200 });
  const run = await benchPage.evaluate(() => window.benchResult);
  await benchServer.close();
  const webRate = run.instructions / (run.ms / 1000);

  const native = JSON.parse(execFileSync(join(root, 'build-bench', 'bench_simulator'),
    ['--benchmark_filter=BubbleSortDemonstrationRam', '--benchmark_format=json'], { encoding: 'utf8' }));
  const nativeRate = native.benchmarks[0]['instructions/s'];

  // Key to changed cells: the editor's mnemonic field, one key at a time.
  const server = await serve(siteDir);
  const page = await browser.context.newPage();
  await page.goto(server.url);
  const screen = new Screen(page);
  await screen.waitFor('F1-пpогpаммиpование', { row: 25 });
  await screen.press('F1');
  await screen.waitFor('Введите', { row: 2 });
  await screen.type('0800');
  await screen.press('Enter');
  await screen.waitFor('0800', { row: 2 });
  await page.evaluate(() => { window.trainerPage.latencies.length = 0; });
  const typed = 'mvi a  abcdefghijklmno';
  for (const ch of typed) {
    await screen.type(ch);
    await page.waitForTimeout(40);
  }
  const latencies = await page.evaluate(() => window.trainerPage.latencies);
  await server.close();
  const stat = (key) => {
    const v = latencies.map((l) => l[key]).sort((a, b) => a - b);
    return `median ${v[v.length >> 1].toFixed(1)} ms, max ${v[v.length - 1].toFixed(1)} ms`;
  };

  const files = readdirSync(siteDir).filter((f) => !f.startsWith('.'));
  const bytes = files.reduce((sum, f) => sum + statSync(join(siteDir, f)).size, 0);

  console.log(`accelerated run, bubble sort on a demonstration start (${run.instructions} instructions, sorted: ${run.sorted})`);
  console.log(`  headless Chromium: ${(webRate / 1e6).toFixed(1)} M instructions/s (${run.ms.toFixed(0)} ms)`);
  console.log(`  native build:      ${(nativeRate / 1e6).toFixed(1)} M instructions/s`);
  console.log(`  browser / native:  ${(webRate / nativeRate).toFixed(2)}`);
  console.log(`  longest stretch without a yield: ${run.longestSliceMs.toFixed(1)} ms over ${run.yields} yields;` +
    ` the program ran ${(100 * run.runningMs / run.ms).toFixed(0)}% of the time`);
  console.log(`key to changed cells in the editor (${latencies.length} keys): ${stat('drawn')}`);
  console.log(`key to the frame that shows them: ${stat('frame')}`);
  if (process.env.VERBOSE) console.log(latencies);
  console.log(`page download: ${bytes} bytes (${(bytes / 1048576).toFixed(2)} MB) in ${files.length} files: ${files.join(', ')}`);
} finally {
  await browser.close();
}
