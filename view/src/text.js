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

// A whole number with commas between its thousands (12,345), as toLocaleString('en') writes
// it, without the first call's cost of loading the browser's locale data (tens of milliseconds
// before the first frame in software rendering).
export const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

export const plural = (n, word) => `${grouped(n)} ${word}${n === 1 ? '' : 's'}`;
