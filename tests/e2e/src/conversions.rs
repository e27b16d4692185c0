//! The trait crate's conversions of standard types, as derived types hold them: maps and sets
//! of a JSON value, an HTTP head and a vocabulary, a syntax tree's boxed slice of children, a
//! lexer's queue, and owners and views of each other through `may_borrow` parameters (a
//! `String` in the record, a `&str` in the view, and back).

use shadecast::ShadeCast;
use std::borrow::Cow;
use std::collections::hash_map::{DefaultHasher, RandomState};
use std::collections::{BTreeMap, BTreeSet, HashMap, HashSet, VecDeque};
use std::hash::{BuildHasher, Hasher};
use std::rc::Rc;

/// A JSON value; an object's keys and string values borrow from the source's.
#[derive(Debug, PartialEq, ShadeCast)]
pub enum Value<'a> {
    Null,
    Bool(bool),
    Number(f64),
    String(Cow<'a, str>),
    Array(Vec<Value<'a>>),
    Object(HashMap<Cow<'a, str>, Value<'a>>),
}

/// The head of an HTTP request, whose parts borrow from the request's text.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Head<'a> {
    pub method: &'a str,
    pub target: Cow<'a, str>,
    pub headers: BTreeMap<&'a str, &'a str>,
    /// The tokens of the `Connection` header, in order.
    pub connection: BTreeSet<Cow<'a, str>>,
}

/// Words hashed with a hasher that the program chooses.
#[derive(Debug, ShadeCast)]
pub struct Vocabulary<'a, S: BuildHasher + Clone = RandomState> {
    pub words: HashSet<Cow<'a, str>, S>,
}

/// A node of a syntax tree: its children in a boxed slice, the file it is in shared by all.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Node<'a> {
    pub kind: &'a str,
    pub text: Cow<'a, str>,
    pub children: Box<[Node<'a>]>,
    /// Cloning the `Rc` shares the file with the view; the clone's lifetime shortens to the
    /// view's.
    #[shadecast(clone)]
    pub file: Rc<File<'a>>,
}

#[derive(Debug, PartialEq)]
pub struct File<'a> {
    pub path: &'a str,
}

/// A lexer's tokens read ahead and not yet taken.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Lookahead<'a> {
    pub pending: VecDeque<Cow<'a, str>>,
    pub line: u32,
}

/// A label of a text the program chooses: owned in the records, borrowed in the views.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Labeled<#[shadecast(may_borrow)] T> {
    pub label: T,
    pub weight: u32,
}

/// Settings loaded once and shared between threads (`Settings<Arc<str>>`) or within one
/// (`Settings<Rc<str>>`), handed out as `Settings<&str>`.
#[derive(Debug, PartialEq, ShadeCast)]
pub struct Settings<#[shadecast(may_borrow)] S> {
    pub name: S,
    pub include: Vec<S>,
    pub fallback: Option<S>,
}

/// A seeded hasher: a map that hashes with it must keep its seed.
#[derive(Clone, Debug, PartialEq)]
pub struct Seeded(pub u64);

impl BuildHasher for Seeded {
    type Hasher = DefaultHasher;

    fn build_hasher(&self) -> DefaultHasher {
        let mut hasher = DefaultHasher::new();
        hasher.write_u64(self.0);
        hasher
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use core::ptr;
    use std::sync::Arc;

    fn same<T: ?Sized>(a: &T, b: &T) -> bool {
        ptr::eq(a, b)
    }

    fn owned(text: &str) -> Cow<'static, str> {
        Cow::Owned(String::from(text))
    }

    /// Every string of the view, keys included, is a `Cow::Borrowed` of the source's string.
    fn points_into(view: &Value<'_>, source: &Value<'_>) -> bool {
        match (view, source) {
            (Value::String(v), Value::String(s)) => {
                matches!(v, Cow::Borrowed(_)) && same(&**v, &**s)
            }
            (Value::Array(v), Value::Array(s)) => {
                v.len() == s.len() && v.iter().zip(s).all(|(v, s)| points_into(v, s))
            }
            (Value::Object(v), Value::Object(s)) => {
                v.len() == s.len()
                    && v.iter().all(|(key, value)| {
                        let (source_key, source_value) = s.get_key_value(key).unwrap();
                        matches!(key, Cow::Borrowed(_))
                            && same(&**key, &**source_key)
                            && points_into(value, source_value)
                    })
            }
            (v, s) => v == s,
        }
    }

    #[test]
    fn a_json_object_borrows_its_keys_and_strings() {
        let document = Value::Object(HashMap::from([
            (owned("name"), Value::String(owned("Ada"))),
            (
                owned("languages"),
                Value::Array(vec![Value::String(owned("en")), Value::Null]),
            ),
            (
                owned("address"),
                Value::Object(HashMap::from([(
                    owned("city"),
                    Value::String(owned("Paris")),
                )])),
            ),
            (owned("age"), Value::Number(36.0)),
            (owned("admin"), Value::Bool(false)),
            (owned("empty"), Value::Object(HashMap::new())),
        ]));
        let view: Value<'_> = ShadeCast::shade_cast(&document);
        assert_eq!(view, document);
        assert!(points_into(&view, &document));

        // A view of the view still points into the document.
        let shorter: Value<'_> = ShadeCast::shade_cast(&view);
        assert!(points_into(&shorter, &document));
    }

    #[test]
    fn an_http_head_borrows_its_headers_from_the_text() {
        let text = String::from(
            "GET /index.html HTTP/1.1\r\nHost: example.org\r\nAccept: */*\r\n\
             Connection: keep-alive, Upgrade\r\n",
        );
        let mut lines = text.lines();
        let mut request_line = lines.next().unwrap().split(' ');
        let mut head = Head {
            method: request_line.next().unwrap(),
            target: Cow::Owned(String::from(request_line.next().unwrap())),
            headers: BTreeMap::new(),
            connection: BTreeSet::new(),
        };
        for line in lines {
            let (name, value) = line.split_once(": ").unwrap();
            head.headers.insert(name, value);
        }
        head.connection = head.headers["Connection"]
            .split(", ")
            .map(|token| Cow::Owned(token.to_ascii_lowercase()))
            .collect();

        let view: Head<'_> = ShadeCast::shade_cast(&head);
        assert_eq!(view, head);
        assert!(same(view.method, &text[..3]));
        assert!(matches!(view.target, Cow::Borrowed(target) if same(target, &*head.target)));
        assert_eq!(view.headers.len(), 3);
        for ((name, value), (source_name, source_value)) in view.headers.iter().zip(&head.headers) {
            assert!(same(*name, *source_name) && same(*value, *source_value));
        }
        let host = text.find("example.org").unwrap();
        assert!(same(
            view.headers["Host"],
            &text[host..host + "example.org".len()]
        ));
        for (token, source) in view.connection.iter().zip(&head.connection) {
            assert!(matches!(token, Cow::Borrowed(token) if same(*token, &**source)));
        }
        assert!(view.connection.contains("upgrade"));
    }

    #[test]
    fn a_hashed_set_keeps_the_source_s_hasher() {
        let mut words = HashSet::with_hasher(Seeded(42));
        words.extend(["shade", "cast", "view"].map(owned));
        let vocabulary = Vocabulary { words };
        let view: Vocabulary<'_, Seeded> = ShadeCast::shade_cast(&vocabulary);
        assert_eq!(view.words.hasher(), &Seeded(42));
        assert_eq!(view.words, vocabulary.words);
        for word in &view.words {
            let source = vocabulary.words.get(word).unwrap();
            assert!(matches!(word, Cow::Borrowed(word) if same(*word, &**source)));
        }

        let vocabulary: Vocabulary<'_> = Vocabulary {
            words: HashSet::from([owned("default")]),
        };
        let view: Vocabulary<'_> = ShadeCast::shade_cast(&vocabulary);
        assert!(matches!(
            view.words.get("default"),
            Some(Cow::Borrowed("default"))
        ));
    }

    #[test]
    fn a_syntax_tree_converts_its_boxed_children() {
        let source = String::from("fn main() {}");
        let file = Rc::new(File { path: "main.rs" });
        let leaf = |kind, text: &str| Node {
            kind,
            text: owned(text),
            children: Box::new([]),
            file: Rc::clone(&file),
        };
        let tree = Node {
            kind: "fn",
            text: Cow::Borrowed(&source),
            children: Box::new([leaf("ident", "main"), leaf("block", "{}")]),
            file: Rc::clone(&file),
        };
        let view: Node<'_> = ShadeCast::shade_cast(&tree);
        assert_eq!(view, tree);
        assert!(matches!(view.text, Cow::Borrowed(text) if same(text, source.as_str())));
        assert_eq!(view.children.len(), 2);
        for (child, source) in view.children.iter().zip(&*tree.children) {
            assert!(matches!(child.text, Cow::Borrowed(text) if same(text, &*source.text)));
            assert!(child.children.is_empty());
        }
        assert!(Rc::ptr_eq(&view.file, &file));
    }

    #[test]
    fn a_lexer_s_queue_keeps_its_order() {
        let lookahead = Lookahead {
            pending: VecDeque::from([owned("let"), owned("x"), owned("=")]),
            line: 3,
        };
        let view: Lookahead<'_> = ShadeCast::shade_cast(&lookahead);
        assert_eq!(view, lookahead);
        for (token, source) in view.pending.iter().zip(&lookahead.pending) {
            assert!(matches!(token, Cow::Borrowed(token) if same(*token, &**source)));
        }
    }

    #[test]
    fn owned_labels_give_borrowed_views() {
        let record = Labeled {
            label: String::from("text"),
            weight: 1,
        };
        let view: Labeled<&str> = ShadeCast::shade_cast(&record);
        assert!(same(view.label, record.label.as_str()));
        assert_eq!(view.weight, 1);

        let record = Labeled {
            label: vec![0xde_u8, 0xad],
            weight: 2,
        };
        let view: Labeled<&[u8]> = ShadeCast::shade_cast(&record);
        assert!(same(view.label, record.label.as_slice()));

        let record: Labeled<Box<str>> = Labeled {
            label: Box::from("boxed"),
            weight: 3,
        };
        let view: Labeled<&str> = ShadeCast::shade_cast(&record);
        assert!(same(view.label, &*record.label));

        let record = Labeled {
            label: Box::new(7_u64),
            weight: 4,
        };
        let view: Labeled<&u64> = ShadeCast::shade_cast(&record);
        assert!(same(view.label, &*record.label));

        let record = Labeled {
            label: owned("cow"),
            weight: 5,
        };
        let view: Labeled<&str> = ShadeCast::shade_cast(&record);
        assert!(same(view.label, &*record.label));
    }

    #[test]
    fn borrowed_labels_give_owned_records() {
        let text = String::from("text");
        let view = Labeled {
            label: text.as_str(),
            weight: 1,
        };
        let record: Labeled<String> = ShadeCast::shade_cast(&view);
        assert_eq!(record.label, "text");
        let record: Labeled<Box<str>> = ShadeCast::shade_cast(&view);
        assert_eq!(&*record.label, "text");
        let record: Labeled<Rc<str>> = ShadeCast::shade_cast(&view);
        assert_eq!(&*record.label, "text");
        let cow: Labeled<Cow<'_, str>> = ShadeCast::shade_cast(&view);
        assert!(matches!(cow.label, Cow::Borrowed(label) if same(label, text.as_str())));

        let bytes = Labeled {
            label: &b"bytes"[..],
            weight: 2,
        };
        let record: Labeled<Vec<u8>> = ShadeCast::shade_cast(&bytes);
        assert_eq!(record.label, b"bytes");
        let record: Labeled<Arc<[u8]>> = ShadeCast::shade_cast(&bytes);
        assert_eq!(&*record.label, b"bytes");

        let number = 7_u64;
        let value = Labeled {
            label: &number,
            weight: 3,
        };
        let record: Labeled<Box<u64>> = ShadeCast::shade_cast(&value);
        assert_eq!(*record.label, 7);
    }

    #[test]
    fn shared_settings_are_borrowed_without_a_new_owner() {
        let shared: Settings<Arc<str>> = Settings {
            name: Arc::from("main"),
            include: vec![Arc::from("base"), Arc::from("local")],
            fallback: Some(Arc::from("default")),
        };
        let view: Settings<&str> = ShadeCast::shade_cast(&shared);
        assert!(same(view.name, &*shared.name));
        assert!(same(view.include[1], &*shared.include[1]));
        assert!(same(
            view.fallback.unwrap(),
            &**shared.fallback.as_ref().unwrap()
        ));
        assert_eq!(Arc::strong_count(&shared.name), 1);

        let local: Settings<Rc<str>> = Settings {
            name: Rc::from("main"),
            include: Vec::new(),
            fallback: None,
        };
        let view: Settings<&str> = ShadeCast::shade_cast(&local);
        assert!(same(view.name, &*local.name));
        assert_eq!(view.fallback, None);
        assert_eq!(Rc::strong_count(&local.name), 1);
    }
}
