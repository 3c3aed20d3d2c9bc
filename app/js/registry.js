// The tools, in sidebar order. Each entry is { id, bind, render, stop }:
//   id      names its sidebar entry (data-tool), its section (tab-<id>) and its saved tab value
//   bind()  attaches its handlers once at start-up, in this order
//   render() redraws it from `S`
//   stop()  silences whatever it plays, when the user switches tools
// The frame, the renderer, navigation and the tests loop over this list; a new tool is one entry
// here plus its own files (module, section, styles) and its sidebar entry.
import { tempo } from './tools/tempo.js';
import { rhythm } from './tools/rhythm.js';
import { space } from './tools/space.js';
import { pitch } from './tools/pitch.js';
import { temperament } from './tools/temperament.js';
import { overtones } from './tools/overtones.js';
import { harmony } from './tools/harmony.js';

export const TOOLS = [tempo, rhythm, space, pitch, temperament, overtones, harmony];

export const TOOL_IDS = TOOLS.map((tool) => tool.id);
