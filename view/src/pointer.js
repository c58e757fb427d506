// The pointer over the view: a click (not a drag) selects what lies under it, a double click
// selects and frames it, a pause names it. `pickAt(event)` answers the occurrence under the
// pointer, -1 for none.
const DRAG = 4;       // pixels a press may move and still be a click
const PAUSE = 120;    // ms the pointer rests before what is under it is named

export function watchPointer(canvas, pickAt, { select, hover }) {
    let down = null, pause = 0;
    canvas.addEventListener('pointerdown', (e) => (down = [e.clientX, e.clientY]));
    canvas.addEventListener('pointerup', (e) => {
        if (down && Math.hypot(e.clientX - down[0], e.clientY - down[1]) <= DRAG) {
            const i = pickAt(e);
            if (i >= 0)
                select(i, false);
        }
        down = null;
    });
    canvas.addEventListener('dblclick', (e) => {
        const i = pickAt(e);
        if (i >= 0)
            select(i, true);
    });
    canvas.addEventListener('pointermove', (e) => {
        clearTimeout(pause);
        if (!e.buttons)
            pause = setTimeout(() => hover(pickAt(e)), PAUSE);
    });
}
