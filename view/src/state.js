// The page's one state and the signals that tell what of it changed: the selection, the
// component under the pointer, the state shown (before or after the session), what is visible,
// the section cut, whether labels are shown, how far the view is exploded and what colours the
// parts take. Modules change it only through these calls and
// subscribe to the signals of what they show; none writes into another's state. A new kind of
// state (a colour mode, an explode offset) is a field, a call and a signal here.

// Listeners called in the order they were added.
class Signal {
    constructor() {
        this.listeners = [];
    }
    add(listener) {
        this.listeners.push(listener);
    }
    dispatch(...args) {
        for (const listener of this.listeners)
            listener(...args);
    }
}

function pageSignals() {
    return {
        selectionChanged: new Signal(),    // (i, frame): i selected (-1: none), to be framed or not
        hoverChanged: new Signal(),        // (i): the component under the pointer (-1: none)
        shownChanged: new Signal(),        // (name): 'before' or 'after' shown
        visibilityChanged: new Signal(),   // (): `visible` changed
        sectionChanged: new Signal(),      // (section): the cut changed
        labelsChanged: new Signal(),       // (shown): labels shown or not
        explodeChanged: new Signal(),      // (amount): the exploded view's amount changed
        coloursChanged: new Signal(),      // (by): 'file' or 'model' colours
        placed: new Signal(),              // (): the drawing was put where the state says
    };
}

export function pageState(count) {
    const signals = pageSignals();
    const state = {
        signals,
        selected: -1,
        hovered: -1,
        shown: 'after',
        visible: new Uint8Array(count).fill(1),
        section: { axis: null, at: 0.5, flipped: false },
        labels: true,
        // How far each top-level component is moved out from the assembly's centre: by this many
        // times its own centre's distance from it (0: where it is).
        explode: 0,
        // What colours the parts: 'file', the colours the scene gives its models (those without
        // keep a colour of their model's own), or 'model', a colour of each model's own.
        colours: 'file',
    };
    return Object.assign(state, stateCalls(state, signals));
}

// The calls that change the state, each telling the signal of what it changed.
function stateCalls(state, signals) {
    return {
        select(i, frame = false) {
            state.selected = i;
            signals.selectionChanged.dispatch(i, frame);
        },
        hover(i) {
            if (i === state.hovered)
                return;
            state.hovered = i;
            signals.hoverChanged.dispatch(i);
        },
        show(name) {
            state.shown = name === 'before' ? 'before' : 'after';
            signals.shownChanged.dispatch(state.shown);
        },
        // Shows the occurrences from..to - 1 (or hides them, `shown` false); with `only`, hides
        // every other one.
        setVisible(from, to, shown, only = false) {
            if (only)
                state.visible.fill(0);
            state.visible.fill(shown ? 1 : 0, from, to);
            signals.visibilityChanged.dispatch();
        },
        showAll() {
            state.visible.fill(1);
            signals.visibilityChanged.dispatch();
        },
        cut({ axis = state.section.axis, at = state.section.at, flipped = state.section.flipped } = {}) {
            state.section = { axis, at: Math.min(1, Math.max(0, at)), flipped };
            signals.sectionChanged.dispatch(state.section);
        },
        showLabels(shown = !state.labels) {
            state.labels = shown;
            signals.labelsChanged.dispatch(shown);
        },
        colourBy(by) {
            state.colours = by === 'model' ? 'model' : 'file';
            signals.coloursChanged.dispatch(state.colours);
        },
        explodeBy(amount) {
            state.explode = Math.max(0, Number(amount) || 0);
            signals.explodeChanged.dispatch(state.explode);
        },
    };
}
