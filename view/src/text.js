// Small helpers for numbers and elements shared by the page's modules.

export const $ = (id) => document.getElementById(id);

// A number with at most `decimals` decimals, trailing zeros dropped, never "-0".
export function fmt(v, decimals = 6) {
    let text = Number(v).toFixed(decimals);
    if (text.includes('.'))
        text = text.replace(/0+$/, '').replace(/\.$/, '');
    return text === '-0' ? '0' : text;
}

export const fmtVec = (v, unit = '') => v.map((c) => fmt(c) + unit).join(', ');

export function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className)
        e.className = className;
    if (text !== undefined)
        e.textContent = text;
    return e;
}

export const plural = (n, word) => `${n.toLocaleString('en')} ${word}${n === 1 ? '' : 's'}`;
