// The benchmark page of make web-bench, loaded once with a short loop and
// once with the bubble sort on a demonstration start, so that it keeps
// working with the page's script it shares.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch } from './harness.mjs';
import { benchBuilt, benchDir, bubbleSort, runBench } from './bench-page.mjs';

test('the benchmark page runs a program to its HLT and reports it', { timeout: 120000 }, async () => {
  assert.ok(benchBuilt(), 'build-web-bench/ is missing: run make test-web');
  const server = await serve(benchDir);
  const browser = await launch();
  try {
    // 0100 LXI B,1000; DCX B; MOV A,B; ORA C; JNZ 0103; HLT
    const loop = [0x01, 0x00, 0x10, 0x0b, 0x78, 0xb1, 0xc2, 0x03, 0x01, 0x76];
    const run = await runBench(browser, server.url, { bytes: loop, start: 0x100 }, { timeout: 60000 });
    assert.equal(run.instructions, 1 + 4096 * 4 + 1);
    assert.equal(run.registers.a, 0);
    assert.ok(run.ms > 0, JSON.stringify(run));

    const sort = await runBench(browser, server.url, { bytes: bubbleSort(), start: 0x800, demonstration: true }, { timeout: 60000 });
    assert.ok(sort.sorted, JSON.stringify(sort));
  } finally {
    await browser.close();
    await server.close();
  }
});
