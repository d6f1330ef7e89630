// Position, among the container's element children, of the child that is or
// contains the target; -1 for the container itself or a target outside it.
export function childIndexOf(container: Element, target: Node | null): number {
  let node: Node | null = target;
  while (node !== null && node.parentNode !== container) node = node.parentNode;
  if (node === null || !(node instanceof Element)) return -1;
  return Array.prototype.indexOf.call(container.children, node) as number;
}
