// The body of the word table. A long list puts only the rows near the visible part of the window
// into the page, between two blank rows that keep the table at its full height, so a topic of
// many thousand words opens, scrolls and searches without building a row per word.
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';
import { measureElement, useWindowVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { Pencil, Trash } from 'lucide-react';
import { Button } from '../../shared/components/Button';
import type { Word } from '../../shared/records';

/** The accessible names of a row's two buttons. */
export const rowControls = { edit: 'Edit word', delete: 'Delete word' } as const;

/** Lists up to this many rows are put into the page whole. */
export const wholeListLimit = 200;

/** A row of one line: cell padding, a small button and the row's border. */
const estimatedRowHeight = 57;

/** Rows kept in the page above and below the visible ones, so a quick scroll shows no gap. */
const extraRows = 12;

interface RowsProps {
  words: Word[];
  onEdit: (row: Word) => void;
  onDelete: (row: Word) => void;
}

interface RowProps {
  row: Word;
  index?: number;
  onEdit: (row: Word) => void;
  onDelete: (row: Word) => void;
  measureRef?: (element: HTMLTableRowElement | null) => void;
}

const WordRow = memo(function WordRow({ row, index, onEdit, onDelete, measureRef }: RowProps) {
  return (
    <tr className="hover:bg-base-300" data-index={index} data-word-id={row.id} ref={measureRef}>
      <td className="font-medium">{row.word}</td>
      <td>{row.meaning}</td>
      <td>
        <div className="flex justify-end gap-1">
          <Button
            type="button"
            size="sm"
            styleType="ghost"
            shape="square"
            icon={<Pencil size={16} />}
            aria-label={rowControls.edit}
            onClick={() => onEdit(row)}
          />
          <Button
            type="button"
            size="sm"
            styleType="ghost"
            shape="square"
            variant="error"
            icon={<Trash size={16} />}
            aria-label={rowControls.delete}
            onClick={() => onDelete(row)}
          />
        </div>
      </td>
    </tr>
  );
});

// Kept from drawing again while only the search box or a dialog changes.
export const WordRows = memo(function WordRows(props: RowsProps) {
  if (props.words.length <= wholeListLimit) {
    return (
      <tbody>
        {props.words.map((row) => (
          <WordRow key={row.id} row={row} onEdit={props.onEdit} onDelete={props.onDelete} />
        ))}
      </tbody>
    );
  }
  return <WindowedRows {...props} />;
});

// A row that has not been laid out (no size yet) keeps its estimate instead of counting as empty.
function measureRow(
  element: Element,
  entry: ResizeObserverEntry | undefined,
  instance: Virtualizer<Window, Element>,
): number {
  const size = measureElement(element, entry, instance);
  return size > 0 ? size : estimatedRowHeight;
}

function blankRow(height: number, columns: number) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={columns} style={{ padding: 0, border: 'none' }} />
    </tr>
  );
}

function WindowedRows({ words, onEdit, onDelete }: RowsProps) {
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  // Where the list starts in the page; the rows above the window follow from it.
  const [listTop, setListTop] = useState(0);
  useLayoutEffect(() => {
    const measure = () => {
      const body = bodyRef.current;
      if (body) setListTop(Math.round(body.getBoundingClientRect().top - document.documentElement.getBoundingClientRect().top));
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [words]);

  // A new key function makes the virtualiser lay out the whole list again, so it changes only with the list.
  const getItemKey = useCallback((index: number) => words[index].id, [words]);
  const virtualizer = useWindowVirtualizer({
    count: words.length,
    estimateSize: () => estimatedRowHeight,
    overscan: extraRows,
    scrollMargin: listTop,
    getItemKey,
    measureElement: measureRow,
    // React 19 warns about a synchronous flush from inside a layout effect; a frame later is enough.
    useFlushSync: false,
  });

  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items.at(-1);
  const above = first ? first.start - listTop : 0;
  const below = last ? virtualizer.getTotalSize() - (last.end - listTop) : 0;

  return (
    <tbody ref={bodyRef}>
      {blankRow(above, 3)}
      {items.map((item) => (
        <WordRow
          key={item.key}
          row={words[item.index]}
          index={item.index}
          onEdit={onEdit}
          onDelete={onDelete}
          measureRef={virtualizer.measureElement}
        />
      ))}
      {blankRow(below, 3)}
    </tbody>
  );
}
