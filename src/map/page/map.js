// The map page: draws the program's map objects with Leaflet. Commands arrive through the web
// channel as a JSON list of [function, arguments] and run in order; events go back as JSON.
// Objects are found by their collection's list id and their item key, which never changes.
"use strict";

var MirvaleMap = (function () {
    var DEFAULT_MAX_ZOOM = 21;
    var map = null;
    var bridge = null;
    var lists = {};
    var baseLayers = [];

    function send(event) {
        if (bridge)
            bridge.pageEvent(JSON.stringify(event));
    }

    function requireMap() {
        if (!map)
            throw new Error("map is null");
    }

    function listOf(id, kind) {
        var l = lists[id];
        if (!l) {
            l = { kind: kind, objects: new Map() };
            lists[id] = l;
        }
        return l;
    }

    function find(listId, key) {
        var l = lists[listId];
        return l ? l.objects.get(key) || null : null;
    }

    function escapeText(text) {
        var d = document.createElement("div");
        d.textContent = String(text || "");
        return d.innerHTML;
    }

    function reportView() {
        if (!map)
            return;
        var b = map.getBounds(), c = map.getCenter();
        send({ type: "view", zoom: map.getZoom(), south: b.getSouth(), west: b.getWest(),
               north: b.getNorth(), east: b.getEast(), lat: c.lat, lng: c.lng });
    }

    function objectEvent(o, name, e) {
        var ll = o.kind === "marker" ? markerLatLng(o) : e.latlng;
        var ctrl = !!(e && e.originalEvent && e.originalEvent.ctrlKey);
        send({ type: "object", list: o.list, key: o.key, event: name, lat: ll.lat, lng: ll.lng, ctrl: ctrl });
    }

    // ---- info windows ------------------------------------------------------------------------

    function popupOptions(p, anchorLift) {
        var offset = (p.IWPixelOffW || p.IWPixelOffH) ? [p.IWPixelOffW, 7 + p.IWPixelOffH] : [0, 7];
        offset[1] -= anchorLift || 0;
        return { maxWidth: p.IWMaxW > 0 ? p.IWMaxW : 100000, minWidth: 10, autoPan: !p.IWDisAutopan,
                 autoClose: false, closeOnClick: false, offset: offset };
    }

    function windowOf(o) {
        if (o.kind === "infowindow")
            return o.popup;
        if (!o.popup) {
            o.popup = L.popup(popupOptions(o.p, o.p.OffsetY));
            o.popup.setContent(o.p.IWContent);
        }
        return o.popup;
    }

    function isOpen(popup) {
        return !!popup && popup.isOpen();
    }

    function openWindow(o) {
        var popup = windowOf(o);
        if (!o.p.IWContent)
            return;
        popup.setLatLng(o.kind === "marker" ? markerLatLng(o) : [o.p.Lat, o.p.Lng]);
        map.openPopup(popup);
    }

    function closeAllWindows() {
        Object.keys(lists).forEach(function (id) {
            lists[id].objects.forEach(function (o) {
                if (isOpen(o.popup))
                    map.closePopup(o.popup);
            });
        });
    }

    function openClose(o) {
        var popup = windowOf(o), wasOpen = isOpen(popup);
        if (o.p.CloseOther)
            closeAllWindows();
        if (wasOpen)
            map.closePopup(popup);
        else
            openWindow(o);
    }

    function makeInfoWindow(p) {
        requireMap();
        var l = listOf(p.List, "infowindow");
        var o = l.objects.get(p.Key);
        if (o && isOpen(o.popup))
            map.closePopup(o.popup);
        if (!o) {
            o = { kind: "infowindow", list: p.List, key: p.Key };
            l.objects.set(p.Key, o);
        }
        o.p = p;
        o.popup = L.popup(popupOptions(p, 0));
        o.popup.setContent(p.IWContent);
        o.popup.setLatLng([p.Lat, p.Lng]);
        if (p.Open)
            openWindow(o);
    }

    // ---- optimized markers: drawn together on one canvas -------------------------------------

    // Moving thousands of markers then costs one redraw in the next frame instead of thousands of
    // element updates. Markers that are dragged or not optimized stay elements of their own.
    var images = {};

    function imageOf(url) {
        var img = images[url];
        if (!img) {
            img = new Image();
            img.onload = function () { canvasLayer.schedule(); };
            img.src = url;
            images[url] = img;
        }
        return img;
    }

    // The opacity of an icon's pixels, so that only its drawn part takes clicks.
    var alphas = {};

    function opaqueAt(url, img, x, y) {
        var a = alphas[url];
        if (!a) {
            var c = document.createElement("canvas");
            c.width = img.naturalWidth;
            c.height = img.naturalHeight;
            var ctx = c.getContext("2d");
            ctx.drawImage(img, 0, 0);
            a = { width: c.width, data: ctx.getImageData(0, 0, c.width, c.height).data };
            alphas[url] = a;
        }
        return a.data[(Math.floor(y) * a.width + Math.floor(x)) * 4 + 3] > 0;
    }

    var CanvasMarkers = L.Layer.extend({
        initialize: function () {
            this._items = new Set();
            this._frame = null;
        },
        onAdd: function (m) {
            this._canvas = L.DomUtil.create("canvas", "mirvale-canvas-markers", m.getPane("markerPane"));
            this._canvas.style.pointerEvents = "none";
            this._ctx = this._canvas.getContext("2d");
            m.on("moveend zoomend resize viewreset", this._reset, this);
            this._reset();
        },
        onRemove: function (m) {
            m.off("moveend zoomend resize viewreset", this._reset, this);
            L.DomUtil.remove(this._canvas);
        },
        add: function (o) { this._items.add(o); this.schedule(); },
        remove: function (o) { if (this._items.delete(o)) this.schedule(); },
        has: function (o) { return this._items.has(o); },
        schedule: function () {
            if (!this._frame && this._map)
                this._frame = L.Util.requestAnimFrame(this._redraw, this);
        },
        _reset: function () {
            var size = this._map.getSize(), pad = size.multiplyBy(0.5).round();
            this._origin = this._map.containerPointToLayerPoint(pad.multiplyBy(-1)).round();
            var w = size.x + 2 * pad.x, h = size.y + 2 * pad.y, ratio = window.devicePixelRatio || 1;
            L.DomUtil.setPosition(this._canvas, this._origin);
            this._canvas.width = w * ratio;
            this._canvas.height = h * ratio;
            this._canvas.style.width = w + "px";
            this._canvas.style.height = h + "px";
            this._ratio = ratio;
            this._redraw();
        },
        _redraw: function () {
            if (this._frame) {
                L.Util.cancelAnimFrame(this._frame);
                this._frame = null;
            }
            var ctx = this._ctx, r = this._ratio, origin = this._origin, m = this._map;
            ctx.setTransform(r, 0, 0, r, 0, 0);
            ctx.clearRect(0, 0, this._canvas.width, this._canvas.height);
            this._ordered().forEach(function (o) {
                var img = imageOf(o.iconUrl);
                if (!img.complete || !img.naturalWidth)
                    return;
                var pt = m.latLngToLayerPoint(o.latlng);
                ctx.drawImage(img, Math.round(pt.x - origin.x - o.anchor[0]),
                              Math.round(pt.y - origin.y - o.anchor[1]));
            });
        },
        // Drawing order: ZIndex, then the order of adding.
        _ordered: function () {
            var list = Array.from(this._items);
            if (list.some(function (o) { return o.p.ZIndex; }))
                list = list.map(function (o, i) { return [o, i]; })
                    .sort(function (a, b) { return (a[0].p.ZIndex - b[0].p.ZIndex) || (a[1] - b[1]); })
                    .map(function (e) { return e[0]; });
            return list;
        },
        // The topmost clickable marker under a container point, or null.
        hit: function (point) {
            var found = null, m = this._map;
            this._ordered().forEach(function (o) {
                if (!o.p.Click)
                    return;
                var img = imageOf(o.iconUrl);
                var pt = m.latLngToContainerPoint(o.latlng);
                var x = point.x - (pt.x - o.anchor[0]), y = point.y - (pt.y - o.anchor[1]);
                var inside = x >= 0 && y >= 0 && x < img.naturalWidth && y < img.naturalHeight;
                if (inside && opaqueAt(o.iconUrl, img, x, y))
                    found = o;
            });
            return found;
        },
        // Opacity 0..255 of the drawn canvas at a container point.
        alphaAt: function (point) {
            var lp = this._map.containerPointToLayerPoint(point);
            var x = Math.round((lp.x - this._origin.x) * this._ratio);
            var y = Math.round((lp.y - this._origin.y) * this._ratio);
            this._redraw();
            return this._ctx.getImageData(x, y, 1, 1).data[3];
        }
    });
    var canvasLayer = new CanvasMarkers();

    function onCanvas(p) {
        return p.Optimize && !p.Drag;
    }

    function canvasIcon(o, p) {
        o.iconUrl = p.Icon || (L.Icon.Default.imagePath + "marker-icon.png");
        o.anchor = p.Icon ? [p.OffsetX, p.OffsetY] : [12, 41];
    }

    function markerLatLng(o) {
        return o.canvas ? o.latlng : o.layer.getLatLng();
    }

    function markerShown(o) {
        return o.canvas ? canvasLayer.has(o) : map.hasLayer(o.layer);
    }

    function moveMarker(o, lat, lng) {
        if (o.canvas) {
            o.latlng = L.latLng(lat, lng);
            if (canvasLayer.has(o))
                canvasLayer.schedule();
        } else {
            o.layer.setLatLng([lat, lng]);
        }
    }

    function removeMarker(o) {
        if (o.canvas)
            canvasLayer.remove(o);
        else if (o.layer)
            o.layer.remove();
    }

    function canvasEvent(e, name) {
        var o = canvasLayer.hit(e.containerPoint);
        if (!o)
            return false;
        if (name === "click")
            openClose(o);
        objectEvent(o, name, e);
        return true;
    }

    // ---- markers -----------------------------------------------------------------------------

    // An icon image at its own size; a fresh element each time, so no size of an earlier icon stays.
    var OwnIcon = L.Icon.extend({
        createIcon: function () { return L.Icon.prototype.createIcon.call(this, null); }
    });

    function markerIcon(p) {
        if (!p.Icon)
            return new L.Icon.Default();
        return new OwnIcon({ iconUrl: p.Icon, iconSize: null, iconAnchor: [p.OffsetX, p.OffsetY] });
    }

    function createMarker(o, p) {
        var m = L.marker([p.Lat, p.Lng], { icon: markerIcon(p), title: p.Title, interactive: p.Click,
                                           draggable: p.Drag, zIndexOffset: p.ZIndex, keyboard: false,
                                           riseOnHover: false, autoPan: false });
        m.on("click", function (e) {
            openClose(o);
            objectEvent(o, "click", e);
        });
        m.on("contextmenu", function (e) { objectEvent(o, "rightclick", e); });
        m.on("dragend", function (e) { objectEvent(o, "dragend", e); });
        o.layer = m;
    }

    function applyMarker(o, p) {
        var old = o.p;
        if (!old || old.Click !== p.Click || old.MarkerStyle !== p.MarkerStyle || onCanvas(old) !== onCanvas(p)) {
            removeMarker(o);
            o.layer = null;
            o.canvas = onCanvas(p);
            if (o.canvas) {
                o.latlng = L.latLng(p.Lat, p.Lng);
                canvasIcon(o, p);
            } else {
                createMarker(o, p);
            }
            old = null;
        }
        if (old && o.canvas) {
            if (old.Lat !== p.Lat || old.Lng !== p.Lng)
                o.latlng = L.latLng(p.Lat, p.Lng);
            canvasIcon(o, p);
            canvasLayer.schedule();
        } else if (old) {
            var m = o.layer;
            if (old.Lat !== p.Lat || old.Lng !== p.Lng)
                m.setLatLng([p.Lat, p.Lng]);
            if (old.Title !== p.Title) {
                m.options.title = p.Title;
                if (m._icon)
                    m._icon.title = p.Title;
            }
            if (old.Icon !== p.Icon || old.OffsetX !== p.OffsetX || old.OffsetY !== p.OffsetY)
                m.setIcon(markerIcon(p));
            if (old.Drag !== p.Drag) {
                m.options.draggable = p.Drag;
                if (m.dragging)
                    p.Drag ? m.dragging.enable() : m.dragging.disable();
            }
            if (old.ZIndex !== p.ZIndex)
                m.setZIndexOffset(p.ZIndex);
        }
        if (old && old.IWContent !== p.IWContent && o.popup)
            o.popup.setContent(p.IWContent);
        o.p = p;
        if (p.Visible && !markerShown(o))
            o.canvas ? canvasLayer.add(o) : o.layer.addTo(map);
        else if (!p.Visible && markerShown(o))
            removeMarker(o);
    }

    function makeMarker(p) {
        requireMap();
        var l = listOf(p.List, "marker");
        var o = l.objects.get(p.Key);
        if (!o) {
            o = { kind: "marker", list: p.List, key: p.Key, p: null, layer: null };
            l.objects.set(p.Key, o);
        }
        applyMarker(o, p);
    }

    // ---- circles and polylines -----------------------------------------------------------------

    function pathStyle(p) {
        return { color: p.StrokeColor, opacity: p.StrokeOpacity, weight: p.StrokeWeight,
                 fillColor: p.FillColor, fillOpacity: p.FillOpacity, interactive: p.Click };
    }

    function applyPath(o, p, create) {
        if (!o.layer || o.p.Click !== p.Click) {
            if (o.layer)
                o.layer.remove();
            o.layer = create(p);
            // The click goes on to the map, where a marker drawn on the canvas above the path takes it.
            o.layer.on("click", function (e) {
                if (!canvasLayer.hit(e.containerPoint))
                    objectEvent(o, "click", e);
            });
        } else {
            o.layer.setStyle(pathStyle(p));
            if (o.kind === "circle") {
                o.layer.setLatLng([p.Lat, p.Lng]);
                o.layer.setRadius(p.Radius);
            } else {
                o.layer.setLatLngs(p.Points);
            }
        }
        o.p = p;
        if (p.Visible && !map.hasLayer(o.layer))
            o.layer.addTo(map);
        else if (!p.Visible && map.hasLayer(o.layer))
            o.layer.remove();
    }

    function makePath(kind, p, create) {
        requireMap();
        var l = listOf(p.List, kind);
        var o = l.objects.get(p.Key);
        if (!o) {
            o = { kind: kind, list: p.List, key: p.Key, p: null, layer: null };
            l.objects.set(p.Key, o);
        }
        applyPath(o, p, create);
    }

    function createCircle(p) {
        var s = pathStyle(p);
        s.radius = p.Radius;
        return L.circle([p.Lat, p.Lng], s);
    }

    function createPolyline(p) {
        var s = pathStyle(p);
        s.fill = false;
        return L.polyline(p.Points, s);
    }

    function removeObject(o) {
        if (o.popup && isOpen(o.popup))
            map.closePopup(o.popup);
        if (o.kind === "marker")
            removeMarker(o);
        else if (o.layer)
            o.layer.remove();
    }

    var makers = {
        marker: makeMarker,
        infowindow: makeInfoWindow,
        circle: function (p) { makePath("circle", p, createCircle); },
        polyline: function (p) { makePath("polyline", p, createPolyline); }
    };

    // The bytes of a base64 text.
    function bytesOf(text) {
        var s = atob(text || ""), bytes = new Uint8Array(s.length);
        for (var i = 0; i < s.length; ++i)
            bytes[i] = s.charCodeAt(i);
        return new DataView(bytes.buffer);
    }

    // The keys of the runs key, count, key, count...
    function keysOf(runs, count) {
        var keys = [];
        for (var r = 0; r + 1 < runs.length; r += 2)
            for (var k = 0; k < runs[r + 1]; ++k)
                keys.push(runs[r] + k);
        if (keys.length !== count)
            throw new Error("keys for " + keys.length + " items of " + count);
        return keys;
    }

    // Unsigned little-endian numbers of 1, 2 or 4 bytes.
    function uintsOf(text, width) {
        var v = bytesOf(text), out = [];
        for (var i = 0; i + width <= v.byteLength; i += width)
            out.push(width === 1 ? v.getUint8(i)
                                 : width === 2 ? v.getUint16(i, true) : v.getUint32(i, true));
        return out;
    }

    // The coordinates of a compact form: [lat, lng, lat, lng...], from varint deltas of whole counts
    // of 1/Scale degrees ("CoordInts") or from doubles ("Coords").
    function coordsOf(c) {
        var out = [], i;
        if (c.CoordInts === undefined) {
            var d = bytesOf(c.Coords);
            for (i = 0; i + 8 <= d.byteLength; i += 8)
                out.push(d.getFloat64(i, true));
            return out;
        }
        var b = bytesOf(c.CoordInts), last = [0, 0], value = 0, factor = 1;
        for (i = 0; i < b.byteLength; ++i) {
            var byte = b.getUint8(i);
            value += (byte & 0x7F) * factor;
            factor *= 128;
            if (byte & 0x80)
                continue;
            var axis = out.length % 2;
            last[axis] += value % 2 ? -(value + 1) / 2 : value / 2;
            out.push(last[axis] / c.Scale);
            value = 0;
            factor = 1;
        }
        return out;
    }

    // The items of a command: its objects, and those of the compact forms of marker collections
    // ("Dots": base64 arrays of little-endian looks, coordinates and title parts, the texts of the
    // parts in a table) and of polyline collections ("Lines": looks, point counts and coordinates),
    // with the keys as runs of consecutive keys and each item's other settings in a table of looks.
    function itemsOf(a) {
        var items = (a.Items || []).slice(), d = a.Dots, n = a.Lines, i, p, count, keys;
        if (d) {
            var look = uintsOf(d.Look, d.LookWidth), coords = coordsOf(d);
            var partCounts = uintsOf(d.PartCounts, 1), at = 0;
            var titleParts = uintsOf(d.TitleParts, d.PartWidth), parts = [], from = 0;
            uintsOf(d.PartLengths, 4).forEach(function (length) {
                parts.push(d.PartTexts.substr(from, length));
                from += length;
            });
            count = look.length;
            keys = keysOf(d.KeyRuns, count);
            if (coords.length !== 2 * count || partCounts.length !== count)
                throw new Error("dots of different lengths");
            for (i = 0; i < count; ++i) {
                p = Object.assign({}, d.Looks[look[i]]);
                p.Key = keys[i];
                p.Lat = coords[2 * i];
                p.Lng = coords[2 * i + 1];
                var title = "";
                for (var k = partCounts[i]; k > 0; --k)
                    title += parts[titleParts[at++]];
                p.Title = title;
                items.push(p);
            }
        }
        if (n) {
            var lineLook = bytesOf(n.Look), counts = bytesOf(n.Counts), points = coordsOf(n), pt = 0;
            count = lineLook.byteLength / 4;
            keys = keysOf(n.KeyRuns, count);
            if (counts.byteLength !== 4 * count)
                throw new Error("lines of different lengths");
            var total = 0;
            for (i = 0; i < count; ++i)
                total += counts.getUint32(4 * i, true);
            if (points.length !== 2 * total)
                throw new Error("lines of different lengths");
            for (i = 0; i < count; ++i) {
                p = Object.assign({}, n.Looks[lineLook.getUint32(4 * i, true)]);
                p.Key = keys[i];
                p.Points = [];
                for (var left = counts.getUint32(4 * i, true); left > 0; --left, pt += 2)
                    p.Points.push([points[pt], points[pt + 1]]);
                items.push(p);
            }
        }
        return items;
    }

    // ---- the page functions ------------------------------------------------------------------

    var commands = {
        CreateMap: function (a) {
            if (map)
                return;
            var el = document.getElementById("map");
            el.style.background = a.Background;
            map = L.map(el, { center: [a.Lat, a.Lng], zoom: a.Zoom, maxZoom: DEFAULT_MAX_ZOOM, minZoom: 0,
                              zoomControl: false, attributionControl: true, fadeAnimation: false,
                              zoomAnimation: false, markerZoomAnimation: false });
            map.attributionControl.setPrefix(false);
            L.control.zoom({ position: "topleft", zoomInTitle: "Приблизить", zoomOutTitle: "Отдалить" })
                .addTo(map);
            L.control.scale({ position: "bottomleft", imperial: false }).addTo(map);
            var named = {}, chosen = null;
            (a.Tiles || []).forEach(function (t) {
                var layer = L.tileLayer(t.Url, { maxNativeZoom: t.MaxZoom, maxZoom: DEFAULT_MAX_ZOOM,
                                                 attribution: escapeText(t.Attribution) });
                layer.mapType = t.MapType;
                baseLayers.push(layer);
                named[escapeText(t.Name)] = layer;
                if (!chosen || t.MapType === a.MapType)
                    chosen = layer;
            });
            if (chosen)
                chosen.addTo(map);
            if (baseLayers.length > 1)
                L.control.layers(named, null, { position: "topleft", collapsed: true }).addTo(map);
            map.on("moveend", reportView);
            map.on("baselayerchange", function (e) { send({ type: "maptype", mapType: e.layer.mapType }); });
            canvasLayer.addTo(map);
            map.on("click", function (e) {
                if (!canvasEvent(e, "click"))
                    send({ type: "click", lat: e.latlng.lat, lng: e.latlng.lng });
            });
            map.on("contextmenu", function (e) { canvasEvent(e, "rightclick"); });
            map.on("mousemove", function (e) {
                var o = canvasLayer.hit(e.containerPoint), el = map.getContainer();
                el.title = o ? o.p.Title : "";
                el.style.cursor = o ? "pointer" : "";
            });
            reportView();
        },
        SetZoom: function (a) { requireMap(); map.setZoom(a.Zoom); },
        SetMapType: function (a) {
            requireMap();
            var layer = baseLayers.find(function (l) { return l.mapType === a.MapType; });
            if (!layer || map.hasLayer(layer))
                return;
            baseLayers.forEach(function (l) { l.remove(); });
            layer.addTo(map);
        },
        MakeMarker: makeMarker,
        MakeInfoWindow: makeInfoWindow,
        MakeCircle: makers.circle,
        MakePolyline: makers.polyline,
        InfoWindowOpenClose: function (a) {
            var o = find(a.List, a.Key);
            if (!o)
                return -1;
            openClose(o);
            return 0;
        },
        InfoWindowSetVisible: function (a) {
            var o = find(a.List, a.Key);
            if (!o)
                return -1;
            var popup = windowOf(o);
            if (isOpen(popup) && !a.Visible)
                map.closePopup(popup);
            else if (!isOpen(popup) && a.Visible)
                openWindow(o);
            return 0;
        },
        // Replaces the page's objects of one collection by the given items, updating those it has.
        SyncObjects: function (a) {
            requireMap();
            var l = listOf(a.List, a.Kind);
            var keep = new Set();
            var make = makers[a.Kind];
            itemsOf(a).forEach(function (p) {
                p.List = a.List;
                keep.add(p.Key);
                make(p);
            });
            l.objects.forEach(function (o, key) {
                if (!keep.has(key)) {
                    removeObject(o);
                    l.objects.delete(key);
                }
            });
        },
        // What changed in one collection since its last send: new or changed items, moved markers
        // as [key, lat, lng, ...], deleted keys.
        UpdateObjects: function (a) {
            requireMap();
            var l = listOf(a.List, a.Kind);
            a.Deleted.forEach(function (key) {
                var o = l.objects.get(key);
                if (o) {
                    removeObject(o);
                    l.objects.delete(key);
                }
            });
            var make = makers[a.Kind];
            itemsOf(a).forEach(function (p) {
                p.List = a.List;
                make(p);
            });
            var m = a.Moves;
            for (var i = 0; i + 2 < m.length; i += 3) {
                var o = l.objects.get(m[i]);
                if (!o || o.kind !== "marker")
                    continue;
                o.p.Lat = m[i + 1];
                o.p.Lng = m[i + 2];
                moveMarker(o, o.p.Lat, o.p.Lng);
            }
        },
        DeleteObject: function (a) {
            var l = lists[a.List];
            var o = l && l.objects.get(a.Key);
            if (!o)
                return;
            removeObject(o);
            l.objects.delete(a.Key);
        },
        DeleteObjects: function (a) {
            var l = lists[a.List];
            if (!l)
                return;
            l.objects.forEach(removeObject);
            delete lists[a.List];
        },
        MapZoomToPoints: function (a) {
            var points = a[0] || [], maxZoom = a[1];
            if (!points.length || !map)
                return;
            var bounds = L.latLngBounds(points);
            map.setMaxZoom(maxZoom > 0 ? maxZoom : DEFAULT_MAX_ZOOM);
            map.fitBounds(bounds, { padding: [24, 24], animate: false });
            reportView();
        },
        SetRealMaxZoom: function (a) {
            if (map)
                map.setMaxZoom(a[0] > 0 ? a[0] : DEFAULT_MAX_ZOOM);
        },
        // Answers once every command before it has been applied; with Frame set, once the browser has
        // also drawn the result.
        Ping: function (a) {
            function answer() {
                send({ type: "pong", token: a.Token, time: performance.timeOrigin + performance.now() });
            }
            if (a.Frame)
                requestAnimationFrame(function () { requestAnimationFrame(answer); });
            else
                answer();
        }
    };

    function run(json) {
        var list;
        try {
            list = JSON.parse(json);
        } catch (e) {
            return;
        }
        list.forEach(function (c) {
            var f = Object.prototype.hasOwnProperty.call(commands, c[0]) ? commands[c[0]] : null;
            if (!f)
                return;
            try {
                f(c[1]);
            } catch (e) {
                console.error(c[0] + ": " + e.message);
            }
        });
    }

    // A description of what the page shows, for the checks of tests and the demo.
    function describe() {
        var out = { zoom: map ? map.getZoom() : -1, maxZoom: map ? map.getMaxZoom() : -1,
                    markers: [], windows: [], circles: [], polylines: [] };
        if (!map)
            return out;
        var c = map.getCenter(), b = map.getBounds();
        out.center = [c.lat, c.lng];
        out.bounds = [b.getSouth(), b.getWest(), b.getNorth(), b.getEast()];
        var origin = document.getElementById("map").getBoundingClientRect();
        Object.keys(lists).forEach(function (id) {
            lists[id].objects.forEach(function (o) {
                var d = { list: Number(id), key: o.key };
                if (o.kind === "marker") {
                    var ll = markerLatLng(o), onMap = markerShown(o);
                    var pt = map.latLngToContainerPoint(ll);
                    d.lat = ll.lat;
                    d.lng = ll.lng;
                    d.visible = onMap;
                    d.canvas = !!o.canvas;
                    d.icon = o.p.Icon;
                    d.x = pt.x;
                    d.y = pt.y;
                    d.title = o.p.Title;
                    if (onMap && o.canvas) {
                        var img = imageOf(o.iconUrl);
                        d.left = pt.x - o.anchor[0];
                        d.top = pt.y - o.anchor[1];
                        d.width = img.naturalWidth;
                        d.height = img.naturalHeight;
                    } else if (onMap && o.layer._icon) {
                        var r = o.layer._icon.getBoundingClientRect();
                        d.title = o.layer._icon.title;
                        d.left = r.left - origin.left;
                        d.top = r.top - origin.top;
                        d.width = r.width;
                        d.height = r.height;
                    }
                    d.open = isOpen(o.popup);
                    out.markers.push(d);
                } else if (o.kind === "infowindow") {
                    d.open = isOpen(o.popup);
                    var el = o.popup.getElement();
                    var content = el ? el.querySelector(".leaflet-popup-content") : null;
                    d.text = content ? content.textContent : "";
                    d.images = content ? content.querySelectorAll("img").length : 0;
                    out.windows.push(d);
                } else if (o.kind === "circle") {
                    d.visible = map.hasLayer(o.layer);
                    d.radius = o.layer.getRadius();
                    d.color = o.layer.options.color;
                    d.lat = o.layer.getLatLng().lat;
                    d.lng = o.layer.getLatLng().lng;
                    out.circles.push(d);
                } else {
                    var points = o.layer.getLatLngs();
                    d.visible = map.hasLayer(o.layer);
                    d.points = points.length;
                    if (points.length) {
                        d.firstLat = points[0].lat;
                        d.lastLat = points[points.length - 1].lat;
                    }
                    out.polylines.push(d);
                }
            });
        });
        return out;
    }

    function start() {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.mapBridge;
            bridge.commands.connect(run);
            bridge.pageReady();
        });
    }

    L.Icon.Default.imagePath = "leaflet/images/";
    function alphaAt(x, y) {
        return map ? canvasLayer.alphaAt(L.point(x, y)) : -1;
    }

    return { start: start, describe: describe, run: run, alphaAt: alphaAt };
})();

window.addEventListener("load", MirvaleMap.start);
