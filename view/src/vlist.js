// A list that draws only the rows in sight, so that a list of 100,000 rows opens and scrolls
// at once. Rows have one height; `footer` tells how many rows lie below the part in sight.
import { element, grouped } from './text.js';

export function virtualList(container, footer, rowHeight, drawRow) {
    const spacer = element('div', 'spacer');
    container.append(spacer);
    let rows = [];

    function refresh() {
        spacer.style.height = `${rows.length * rowHeight}px`;
        const first = Math.floor(container.scrollTop / rowHeight);
        const last = Math.min(rows.length, Math.ceil((container.scrollTop + container.clientHeight) / rowHeight) + 1);
        const drawn = [];
        for (let k = first; k < last; ++k) {
            const e = drawRow(rows[k]);
            e.style.top = `${k * rowHeight}px`;
            e.style.height = `${rowHeight}px`;
            drawn.push(e);
        }
        spacer.replaceChildren(...drawn);
        const below = rows.length - Math.floor((container.scrollTop + container.clientHeight) / rowHeight);
        footer.textContent = below > 0 ? `${grouped(below)} more below: scroll` : '';
        footer.hidden = below <= 0;
    }
    container.addEventListener('scroll', refresh);

    return {
        refresh,
        set(list) {
            rows = list;
            refresh();
        },
        // Brings row k into sight.
        show(k) {
            const top = k * rowHeight;
            if (top < container.scrollTop || top + rowHeight > container.scrollTop + container.clientHeight)
                container.scrollTop = top - container.clientHeight / 2;
            refresh();
        },
        get rows() { return rows; },
    };
}
