import { test } from 'node:test';
import { useLibrary } from './harness.mjs';
const lib = useLibrary();
const OUT = '/tmp/cshots';
const SPOTS = [
  ['autobiography-of-franklin', 'p59'], ['journals-of-lewis-and-clark', 'p197'], ['day-of-doom', 'p300'],
  ['jefferson-memoir-and-letters-1', 'p1113'], ['how-the-other-half-lives', 'p10'], ['life-on-the-mississippi', 'p3']
];
test('shots', async () => {
  for (const width of [400, 1280]) {
    const page = await lib.open('/', { width, height: 900 });
    await page.waitForTimeout(1500);
    await page.evaluate(() => { const h = [...document.querySelectorAll('.period-group-header')].find((x) => /Woodlands/.test(x.textContent)); if (h) h.scrollIntoView(); });
    await page.waitForTimeout(800);
    await page.screenshot({ path: `${OUT}/home-${width}.png` });
    for (const [key, anchor] of SPOTS) {
      await page.evaluate(([k, a]) => { location.hash = '#/read/' + k + '/' + a; }, [key, anchor]);
      await page.waitForTimeout(2500);
      await page.screenshot({ path: `${OUT}/${key}-${width}.png` });
      await page.evaluate(() => history.back());
      await page.waitForTimeout(500);
    }
    await page.close();
  }
});
