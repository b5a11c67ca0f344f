// The landing site's pages as plain HTML: every value is escaped where it is placed,
// and pages carry a policy that allows no script at all.

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(value) {
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** A marked piece of HTML that `html` inserts as it is. */
class Raw {
  constructor(text) {
    this.text = text;
  }
}

export function raw(text) {
  return new Raw(text);
}

/** Tagged template: values are escaped unless they are `raw` or a list of `raw`. */
export function html(strings, ...values) {
  let out = strings[0];
  values.forEach((value, i) => {
    const items = Array.isArray(value) ? value : [value];
    for (const item of items) out += item instanceof Raw ? item.text : escapeHtml(item ?? '');
    out += strings[i + 1];
  });
  return raw(out);
}

const STYLE = `
  body { font-family: system-ui, sans-serif; background: #0b0d0c; color: #e5e7e6; margin: 0; }
  main { max-width: 28rem; margin: 4rem auto; padding: 2rem; background: #151918; border-radius: 12px; }
  h1 { font-size: 1.4rem; margin-top: 0; }
  label { display: block; margin: .8rem 0 .3rem; font-size: .9rem; }
  input, select { width: 100%; box-sizing: border-box; padding: .5rem; border-radius: 6px; border: 1px solid #333; background: #0f1211; color: inherit; }
  button, .button { margin-top: 1rem; padding: .55rem 1rem; border: 0; border-radius: 6px; background: #2fbf8f; color: #06110d; font-weight: 600; cursor: pointer; text-decoration: none; display: inline-block; }
  .error { color: #ff8a80; } .muted { color: #9aa3a0; font-size: .9rem; }
  table { width: 100%; border-collapse: collapse; } td, th { padding: .4rem; text-align: left; border-bottom: 1px solid #26302c; }
`;

export const PAGE_POLICY =
  "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' quellorn:; frame-ancestors 'none'; base-uri 'none'";

export function page(title, body) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)} · Quellorn</title>
<meta name="viewport" content="width=device-width, initial-scale=1"><style>${STYLE}</style></head>
<body><main><h1>${escapeHtml(title)}</h1>${body.text}</main></body></html>`;
}

export function errorLine(message) {
  return message ? html`<p class="error" role="alert">${message}</p>` : raw('');
}
