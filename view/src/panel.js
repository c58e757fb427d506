// The panel beside the view: the summary, what the session changed (grouped, every change a
// click away from its component), the component tree with search, hide and isolate, and the
// details of the selection. The panel folds away; long lists scroll and say so.
import { nameOf, occurrenceRecord, originOf } from './data.js';
import { $, element, fmt, fmtVec, grouped, plural } from './text.js';
import { virtualList } from './vlist.js';

const ROW = 24;          // pixels a tree row takes
const CHANGE_ROW = 36;   // and a change, on two lines

function summary(data, occ) {
    const parts = [`${plural(occ.count, 'component')} drawn`];
    if (occ.columns.details.some((d) => d.hidden))
        parts.push('the contents of deeper sub-assemblies counted, not drawn (see their details)');
    if (data.left_out)
        parts.push(`${data.left_out_text} more left out`);
    const { moved, inPlace, created } = occ.changes;
    const changed = [[moved.length, 'moved'], [inPlace.length, 'constrained in place'], [created.length, 'csys created']]
        .filter(([n]) => n).map(([n, what]) => `${grouped(n)} ${what}`);
    parts.push(changed.length ? changed.join(', ') : 'nothing changed in the session');
    return `${data.top.type} · ${parts.join(' · ')}`;
}

const changeText = (c) => `${c.redefined ? 'redefined' : 'moved with what it follows'}: ` +
    `${fmt(c.distance)} away, turned ${fmt(c.angle)}°`;

// The rows of the change list: a heading per group, then its changes.
function changeRows(data, occ) {
    const { moved, inPlace, created } = occ.changes;
    const layoutAt = (model) => occ.model.indexOf(data.models.indexOf(model));
    const group = (title, list, row) => (list.length ? [{ heading: `${title} (${grouped(list.length)})` }, ...list.map(row)] : []);
    if (!occ.changes.count)
        return [{ heading: 'Nothing changed in the session' }];
    return [
        ...group('Moved', moved, (i) => ({ i, what: occ.path[i], how: changeText(occ.details.get(i).change) })),
        ...group('Constrained in place', inPlace, (i) => ({ i, what: occ.path[i], how: 'constrained where it was', kind: 'in-place' })),
        ...group('Created', created, ({ model, csys }) => ({ i: layoutAt(model), what: `${model.name} / ${csys.name}`, how: 'csys created', kind: 'created' })),
    ];
}

// Marks of a tree row: how the component is placed, and whether the session changed it.
function marks(occ, i) {
    const d = occ.details.get(i);
    const out = [occ.suppressed[i] ? ['S', 'suppressed'] : d?.constraints ? ['C', 'constrained'] : ['P', 'packaged']];
    if (d?.change)
        out.push(d.change.kind === 'moved' ? ['M', 'moved in the session'] : ['K', 'constrained in place in the session']);
    return out;
}

function heading(data, occ) {
    $('top-name').textContent = data.top.name;
    $('summary').textContent = summary(data, occ);
    const tolerance = data.tolerance || { length: 0, angle: 0 };
    $('tolerance').textContent = `Changes: moves above ${tolerance.length.toExponential()} mm or turns above ` +
        `${tolerance.angle.toExponential()}°; below, a component stayed where it was.`;
}

// One panel's lists and what they show share `p` (made by panel()): the data, the occurrences,
// the page's state, the row selected, which tree rows are expanded, and the two lists.

// ---- the change list ----
function changeList(p) {
    return virtualList($('change-list'), $('change-more'), CHANGE_ROW, (row) => {
        if (row.heading)
            return element('div', 'row heading', row.heading);
        const e = element('div', `row change ${row.kind || ''}` + (row.i === p.selected ? ' on' : ''));
        e.append(element('span', 'what', row.what), element('span', 'how', row.how));
        e.title = `${row.what}: ${row.how}`;
        e.addEventListener('click', () => p.state.select(row.i, true));
        return e;
    });
}

// ---- the tree ----

// The occurrences the search finds, with every ancestor of each.
function foundRows(occ, query) {
    const wanted = new Uint8Array(occ.count);
    for (let i = 0; i < occ.count; ++i)
        if (occ.path[i].toLowerCase().includes(query))
            for (let k = i; k >= 0 && !wanted[k]; k = occ.parent[k])
                wanted[k] = 1;
    const rows = [];
    for (let i = 0; i < occ.count; ++i)
        if (wanted[i])
            rows.push(i);
    return rows;
}

// The tree's rows: what the search finds, or every occurrence whose ancestors are expanded.
function treeRows(p) {
    const { occ, expanded } = p;
    const query = p.search.value.trim().toLowerCase();
    if (query)
        return foundRows(occ, query);
    const rows = [];
    const shown = new Uint8Array(occ.count);
    for (let i = 0; i < occ.count; ++i) {
        const parent = occ.parent[i];
        if (parent < 0 || (expanded[parent] && shown[parent])) {
            shown[i] = 1;
            rows.push(i);
        }
    }
    return rows;
}

// A row's small button doing act, without selecting the row.
function rowButton(text, title, act) {
    const b = element('button', 'mini', text);
    b.title = title;
    b.addEventListener('click', (event) => {
        event.stopPropagation();
        act();
    });
    return b;
}

function treeRow(p, i) {
    const { occ, state, expanded } = p;
    const e = element('div', 'row node' + (i === p.selected ? ' on' : '') + (state.visible[i] ? '' : ' off'));
    e.style.paddingLeft = `${(occ.depth[i] - 1) * 12 + 2}px`;
    const toggle = element('span', 'toggle', occ.children[i] ? (expanded[i] ? '▾' : '▸') : '');
    toggle.addEventListener('click', (event) => {
        event.stopPropagation();
        expanded[i] ^= 1;
        p.tree.set(treeRows(p));
    });
    e.append(toggle, element('span', 'what', nameOf(occ, i)));
    for (const [letter, meaning] of marks(occ, i)) {
        const mark = element('span', `mark ${letter}`, letter);
        mark.title = meaning;
        e.append(mark);
    }
    e.append(rowButton(state.visible[i] ? 'hide' : 'show', 'hide or show it and its contents', () => hide(p, i)),
        rowButton('isolate', 'show only it and its contents', () => isolate(p, i)));
    e.title = occ.path[i];
    e.addEventListener('click', () => state.select(i, true));
    return e;
}

// The end of occurrence i's contents in walk order.
function subtree(occ, i) {
    let end = i + 1;
    while (end < occ.count && occ.depth[end] > occ.depth[i])
        ++end;
    return end;
}

const hide = (p, i) => p.state.setVisible(i, subtree(p.occ, i), !p.state.visible[i]);

function isolate(p, i) {
    p.state.setVisible(i, subtree(p.occ, i), true, true);
    p.state.select(i, true);
}

// ---- tabs and folding ----
function showTab(p, name) {
    $('tab-changes').classList.toggle('on', name === 'changes');
    $('tab-tree').classList.toggle('on', name === 'tree');
    $('changes-pane').hidden = name !== 'changes';
    $('tree-pane').hidden = name !== 'tree';
    (name === 'tree' ? p.tree : p.changes).refresh();
}

function fold(p, folded = !$('panel').classList.contains('folded')) {
    $('panel').classList.toggle('folded', folded);
    $('fold').textContent = folded ? '»' : '«';
    $('fold').title = folded ? 'show the panel (P)' : 'fold the panel away (P)';
    p.refolded();
}

// The lists and the details follow the selection, the state shown and the visibility.
function followState(p) {
    const { occ, state, data } = p;
    // Marks occurrence i selected in the lists (its ancestors open in the tree), and details it.
    state.signals.selectionChanged.add((i) => {
        p.selected = i;
        for (let k = occ.parent[i]; k >= 0; k = occ.parent[k])
            p.expanded[k] = 1;
        p.tree.set(treeRows(p));
        const row = p.tree.rows.indexOf(i);
        if (row >= 0)
            p.tree.show(row);
        p.changes.refresh();
        if (i >= 0)
            showDetails(data, occurrenceRecord(occ, i), p.frameNow(i), state.shown);
    });
    state.signals.shownChanged.add((shown) => {
        if (state.selected >= 0)
            showDetails(data, occurrenceRecord(occ, state.selected), p.frameNow(state.selected), shown);
    });
    state.signals.visibilityChanged.add(() => {
        $('show-all').hidden = state.visible.every((v) => v);
        p.tree.refresh();
    });
}

// The panel for the page's state: a click selects (and frames), the tree's buttons hide, show
// and isolate; the lists and the details follow the selection, the state shown and the
// visibility. `frameNow(i)`: where occurrence i is drawn now (the details' origin);
// `refolded()`: called when the panel folds or unfolds.
export function panel(data, occ, state, { frameNow, refolded }) {
    heading(data, occ);
    const p = { data, occ, state, frameNow, refolded, selected: -1, expanded: new Uint8Array(occ.count),
        search: $('search') };
    p.changes = changeList(p);
    p.tree = virtualList($('tree-list'), $('tree-more'), ROW, (i) => treeRow(p, i));
    p.search.addEventListener('input', () => p.tree.set(treeRows(p)));
    $('show-all').addEventListener('click', () => state.showAll());

    const tab = (name) => showTab(p, name);
    $('tab-changes').addEventListener('click', () => tab('changes'));
    $('tab-tree').addEventListener('click', () => tab('tree'));
    $('n-changes').textContent = grouped(occ.changes.count);
    $('n-tree').textContent = grouped(occ.count);
    $('fold').addEventListener('click', () => fold(p));

    p.changes.set(changeRows(data, occ));
    p.tree.set(treeRows(p));
    tab(occ.changes.count ? 'changes' : 'tree');
    followState(p);

    return {
        fold: (folded) => fold(p, folded), tab,
        search(text) {
            p.search.value = text;
            tab('tree');
            p.tree.set(treeRows(p));
        },
    };
}

// A model's colour as the file gives it: "#rrggbb", and how many other colours its faces have.
function colourText(model) {
    const runs = model.colours?.runs ?? [];
    const others = new Set();
    for (let k = 2; k < runs.length; k += 3)
        others.add(runs[k]);
    const faces = others.size ? `, faces in ${others.size} other colour${others.size > 1 ? 's' : ''}` : '';
    if (model.colours?.model)
        return model.colours.model + faces;
    return model.colours ? `none of its own${faces}` : 'none in the file';
}

// The details of occurrence o (its record), drawn at frame m (the top assembly's frame).
export function showDetails(data, o, m, state) {
    const body = $('detail-body');
    body.className = '';
    body.replaceChildren();
    const model = data.models[o.model];
    body.append(element('div', 'path', o.path));
    const table = element('table');
    const row = (name, value) => {
        const tr = element('tr');
        tr.append(element('th', '', name), element('td', '', value));
        table.append(tr);
    };
    row('model', `${model.name} (${model.type})`);
    row('colour', colourText(model));
    if (o.name)
        row('name', o.name);
    row('state', o.suppressed ? 'suppressed' : 'active');
    row('placement', o.constraints.length ? 'constrained' : 'packaged');
    o.constraints.forEach((c) => row('csys', c));
    row('origin', fmtVec(originOf(m).toArray()));
    row('turns x, y, z', fmtVec(o.turns, '°') + (o.near_z ? ' (x axis along z)' : ''));
    row('moves x, y, z', fmtVec(o.moves));
    if (o.hidden)
        row('contents', `${o.hidden_text} components inside, not drawn`);
    if (o.change?.kind === 'moved') {
        row('before', fmtVec(o.before.o));
        row('moved', `${fmt(o.change.distance)} (${o.change.redefined ? 'redefined' : 'moved with what it follows'})`);
        row('turned', `${fmt(o.change.angle)}°`);
    } else if (o.change) {
        row('session', 'constrained where it was');
    }
    body.append(table);
    if (state === 'before' && o.before)
        body.append(element('div', 'sub', 'Shown where it was before the session; turns and moves are the present ones.'));
    const details = $('details');
    const more = () => ($('detail-more').hidden = details.scrollTop + details.clientHeight >= details.scrollHeight - 2);
    details.onscroll = more;
    more();
}
