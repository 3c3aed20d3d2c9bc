import { test } from 'node:test';
import assert from 'node:assert/strict';
import { privacyLine, statsTag } from '../../app/stats-tag.mjs';

test('no configured address: no analytics tag at all', () => {
  assert.equal(statsTag({ statsSrc: '', statsId: 'abc', statsSri: 'sha384-x' }), '');
});

test('a configured address loads deferred, checked against its hash, without automatic tracking', () => {
  const tag = statsTag({ statsSrc: 'https://stats.example/s.js', statsId: 'site-1', statsSri: 'sha384-abc' });
  for (const part of ['<script defer ', 'src="https://stats.example/s.js"', 'data-website-id="site-1"',
    'data-auto-track="false"', 'integrity="sha384-abc"', 'crossorigin="anonymous"']) {
    assert.ok(tag.includes(part), part);
  }
});

test('an address without a hash is refused rather than loading unchecked code', () => {
  assert.throws(() => statsTag({ statsSrc: 'https://stats.example/s.js', statsId: 'x', statsSri: '' }), /ORLENNA_STATS_SRI/);
});

test('configured values cannot break out of their attributes', () => {
  const tag = statsTag({ statsSrc: 'https://x/"><script>alert(1)</script>', statsId: '"', statsSri: 'sha384-a' });
  assert.ok(!tag.includes('"><script>'));
  assert.equal((tag.match(/<script/g) ?? []).length, 1);
});

test('the privacy line offers the switch only when statistics can be sent at all', () => {
  assert.match(privacyLine({ statsSrc: 'https://stats.example/s.js' }), /anonymous stats · no cookies · <button[^>]*id="stats-toggle"/);
  const none = privacyLine({ statsSrc: '' });
  assert.match(none, /nothing is collected/);
  assert.doesNotMatch(none, /<button|<a |stats-toggle|anonymous stats/);
});
