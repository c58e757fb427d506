// What the view names, most important first: the selection, the hovered component, the largest
// moves and the created csys (five at most together), the base csys, the top assembly's axes,
// the layout's other csys while they are few. Named anew when the drawing is placed, the
// selection changes or the pointer rests on another component.
import { fmt } from './text.js';

const MAX_CHANGE_LABELS = 5;   // the largest moves (then created csys) named in the view
const MAX_CSYS_NAMES = 20;     // the layout's other csys are named while there are this few

function labelList(occ, drawing, { selected, hovered, visible }) {
    const list = [];
    const component = (i, kind, sub) => ({ kind, sub, points: drawing.cornersOf(i),
        text: occ.suppressed[i] ? `${occ.path[i]} (suppressed)` : occ.path[i] });
    const moveText = (i) => {
        const c = occ.details.get(i)?.change;
        return c?.kind === 'moved' ? `moved ${fmt(c.distance, 4)}, turned ${fmt(c.angle, 4)}°` : undefined;
    };
    if (selected >= 0)
        list.push(component(selected, 'selected', moveText(selected)));
    if (hovered >= 0 && hovered !== selected)
        list.push(component(hovered, 'hover', moveText(hovered)));
    let budget = MAX_CHANGE_LABELS;
    for (const i of occ.changes.moved)
        if (budget > 0 && visible[i] && i !== selected && i !== hovered && budget--)
            list.push(component(i, 'change', moveText(i)));
    const named = drawing.named;
    const csys = (n, kind, text) => ({ kind: `csys ${kind}`, text, points: [n.position] });
    for (const n of named.filter((n) => n.csys.created))
        if (budget > 0 && budget--)
            list.push(csys(n, 'new change', `${n.csys.name} · created`));
    for (const n of named.filter((n) => n.csys.base && !n.csys.created))
        list.push(csys(n, 'base', `${n.csys.name} · base`));
    for (let k = 0; k < 3; ++k)
        list.push({ kind: 'axis', text: 'xyz'[k], points: [occ.origin.clone().negate().setComponent(k, -occ.origin.getComponent(k) + drawing.unit * 2.45)] });
    const others = named.filter((n) => !n.csys.base && !n.csys.created);
    if (others.length <= MAX_CSYS_NAMES)
        others.forEach((n) => list.push(csys(n, '', n.csys.name)));
    return list;
}

// Keeps the label layer's list in step with the page's state.
export function nameThings(occ, drawing, labels, state) {
    const relabel = () => labels.set(labelList(occ, drawing, state));
    for (const signal of [state.signals.placed, state.signals.selectionChanged, state.signals.hoverChanged])
        signal.add(relabel);
}
