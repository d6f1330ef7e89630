// Nodes made from the program's own SVG markup (ui/icons), to put beside a
// label in a button or a menu entry. Never for text from outside.
export function iconNodes(markup: string): Node[] {
  const holder = document.createElement("template");
  holder.innerHTML = markup;
  return [...holder.content.childNodes];
}
