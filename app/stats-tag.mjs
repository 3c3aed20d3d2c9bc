// What the build puts in the page about statistics: the analytics client's script tag (nothing when
// no address is configured), and the sidebar's privacy line.
// With an address the tag must carry an integrity hash, so downloaded code never runs unchecked:
// a changed or tampered script fails the check and simply does not run (no statistics, no harm).
// Automatic tracking is off: the page sends only its own page view and named events.
const attr = (s) => String(s).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

export function statsTag({ statsSrc, statsId, statsSri }) {
  if (!statsSrc) return '';
  if (!statsSri) throw new Error('ORLENNA_STATS_SRC is set without ORLENNA_STATS_SRI: refusing to load unchecked code');
  return `<script defer src="${attr(statsSrc)}" data-website-id="${attr(statsId)}" data-auto-track="false" integrity="${attr(statsSri)}" crossorigin="anonymous"></script>`;
}

// Without an address nothing can ever be sent, so the line says so and offers no switch.
export function privacyLine({ statsSrc }) {
  if (!statsSrc) return '<div class="privacy">nothing is collected · no cookies</div>';
  return '<div class="privacy">anonymous stats · no cookies · <button type="button" class="linkish" id="stats-toggle">turn off</button></div>';
}
