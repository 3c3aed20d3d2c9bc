// The tools, in sidebar order: the page's only list of them. The build writes the sidebar, the
// sections and the tools' styles from it (app/build.mjs), the frame binds, redraws and stops the
// tools through it, and the tests loop over it.
//
// Each tool's module describes the tool with one object:
//   id        its name: the sidebar entry's data-tool, the section tab-<id> in sections/<id>.html,
//             the styles styles/tools/<id>.css, and the saved tab value
//   title     the sidebar entry's name; blurb: the line under it
//   icon      its symbol, icons/<icon>.svg (drawn as the class sfi-<icon>)
//   bind()    attaches its handlers once at start-up, in this order
//   render()  redraws it from `S`
//   stop()    silences whatever it plays, when the user switches tools
//   keyGroups optional: the groups of clickable things in its markup that the keyboard walks with
//             the arrow keys (see keyboard.js)
//   onSpace   optional: what the Space key does while the tool is shown
// Adding a tool is one line here plus those files of its own; README.md, "Adding a tool".
import { tempo } from './tools/tempo.js';
import { rhythm } from './tools/rhythm.js';
import { space } from './tools/space.js';
import { pitch } from './tools/pitch.js';
import { temperament } from './tools/temperament.js';
import { overtones } from './tools/overtones.js';
import { harmony } from './tools/harmony.js';

export const TOOLS = [tempo, rhythm, space, pitch, temperament, overtones, harmony];

export const TOOL_IDS = TOOLS.map((tool) => tool.id);
