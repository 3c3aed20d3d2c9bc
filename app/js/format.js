// Number formats. DOM-free.
// toFixed rounds from the exact binary value and sends an exact tie to the larger magnitude,
// which is the rule the display wants: 0.125 → "0.13", but 0.35 (stored just below) → "0.3".

export const f1 = (v) => Number(v).toFixed(1);
export const f2 = (v) => Number(v).toFixed(2);

// Whole numbers without decimals, anything else with one.
export function compact(v) {
  const at3 = Number(Number(v).toFixed(3));
  return Number.isInteger(at3) ? String(Math.round(v)) : f1(v);
}
